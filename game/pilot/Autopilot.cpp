#include "game/pilot/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/ads/AdNetwork.h"
#include "engine/ads/AdPanelView.h"
#include "engine/input/Input.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"
#include "game/level/BrickMaker.h"
#include "game/race/GameMgr.h"
#include "game/race/LevelEnd.h"
#include "game/race/ScoreEnd.h"
#include "game/racers/LevelProps.h"
#include "game/racers/Player.h"
#include "game/racers/RobotNavState.h"
#include "game/core/GameConst.h"
#include "game/core/GameSaveData.h"
#include "game/core/Global.h"
#include "game/screens/BalanceUI.h"
#include "game/screens/ReviveUI.h"
#include "game/screens/StartUI.h"
#include "game/screens/StoreUI.h"
#include "game/screens/UIMgr.h"

using engine::Input;
using engine::Vec2;
using engine::Vec3;

namespace {

constexpr float kDegreesPerPixel = 120.0f / 1080.0f;
// How far before a crossing's shore the pilot's line starts to wander.
constexpr float kWanderAhead = 8.0f;

float YawOf(const Vec3& v) { return glm::degrees(std::atan2(v.x, v.z)); }

float WrapDegrees(float a) {
    while (a > 180) a -= 360;
    while (a < -180) a += 360;
    return a;
}

} // namespace

Autopilot::Autopilot(std::uint64_t seed) : Autopilot(seed, Shares{}) {}

Autopilot::Autopilot(std::uint64_t seed, Shares shares) : _random(seed ^ 0x5EEDF00Dull), _shares(shares) {}

Autopilot::~Autopilot() { EndPress(); }

void Autopilot::StartLevel(GameMgr& level) {
    _level = &level;
    // The draws keep this order: a seed replays the same run.
    _plan.bricksWanted = _random.Range(3, 17);
    _plan.visitStore = _random.Value() < _shares.storeVisit;
    _plan.askPropAd = _random.Value() < _shares.propAd;
    _plan.storeBrickPageFirst = _random.Value() < 0.5f;
    _plan.waterBias = 1 + _shares.waterMisjudgement * (1.5f * _random.Value() - 1);
    _plan.patience = _shares.leastPatience + (_shares.mostPatience - _shares.leastPatience) * _random.Value();
    _errands = {};
    _crossing = {};
    _finger.held = _finger.tapping = false;
    _finger.settleFrames = 0;
    _remaining = CourseProgress::kUnreachable;
    _sprintNext = 0;
}

bool Autopilot::PutFingerOn(engine::World& world, engine::Button* button) {
    auto* uiSystem = world.GetSystem<engine::UiSystem>();
    auto* rect = button ? button->gameObject().GetComponent<engine::RectTransform>() : nullptr;
    if (!uiSystem || !rect || !button->gameObject().ActiveInHierarchy()) return false;
    const auto point = uiSystem->ScreenPointOf(*rect);
    if (!point) return false;
    _finger.pointer = *point;
    Input::SetPointer(_finger.pointer, true);
    _finger.tapping = true;
    _finger.held = false;
    _finger.settleFrames = 20; // a third of a second for the screen to answer
    return true;
}

void Autopilot::LiftFinger() {
    Input::SetPointer(_finger.pointer, false);
    _finger.held = false;
}

bool Autopilot::Press(engine::World& world, engine::Button* button, std::function<void()> onClicked) {
    if (!button || !button->gameObject().ActiveInHierarchy()) return false;
    EndPress(); // a press before this one has clicked by now, or never will
    _press.onClicked = std::make_shared<std::function<void()>>(std::move(onClicked));
    _press.listener = button->onClick.AddListener([call = _press.onClicked] {
        if (auto once = std::exchange(*call, nullptr)) once();
    });
    _press.button = button;
    if (_finger.held) {
        // The steering finger is still down: over the button it would only move, and a
        // press that starts as a move is a drag. Lift it now, press on the next frame.
        LiftFinger();
        _press.waitsForLift = true;
        return true;
    }
    if (PutFingerOn(world, button)) return true;
    EndPress();
    return false;
}

void Autopilot::EndPress() {
    if (engine::Button* button = _press.button.Get(); button && _press.listener)
        button->onClick.RemoveListener(_press.listener);
    if (_press.onClicked) *_press.onClicked = nullptr;
    _press = {};
}

// The screens in the order they cover one another: an ad over everything, the store over the
// start screen.
bool Autopilot::DriveScreens(engine::World& world) {
    GameMgr& mgr = *GameMgr::Instance.Get();
    if (engine::AdNetwork::Current().ShownPanel()) {
        DriveAd(world);
        return true;
    }
    _ad.seen = false;
    if (_finger.held && mgr.gameState != GameState::Play) {
        // A finger still down from steering: lift it first, or the next press is a drag.
        LiftFinger();
        return true;
    }
    if (_finger.settleFrames > 0) {
        --_finger.settleFrames;
        return true;
    }

    if (StoreUI* store = UIMgr::FindScreen<StoreUI>()) {
        DriveStore(world, *store);
        return true;
    }
    if (mgr.gameState == GameState::Wait) {
        StartUI* start = UIMgr::FindScreen<StartUI>();
        if (!start) return false;
        DriveStart(world, *start);
        return true;
    }
    if (ReviveUI* revive = UIMgr::FindScreen<ReviveUI>()) {
        DriveRevive(world, *revive);
        return true;
    }
    if (BalanceUI* results = UIMgr::FindScreen<BalanceUI>()) {
        return DriveResults(world, *results);
    }
    return false;
}

// Watches the ad, or now and then closes it at once with the panel's close button (straight
// through the network where no panel is drawn).
void Autopilot::DriveAd(engine::World& world) {
    if (!_ad.seen) {
        _ad.seen = true;
        _ad.closeEarly = _random.Value() < _shares.closeEarly;
    }
    if (!_ad.closeEarly) return;
    const auto* panel = world.GetSystem<engine::AdPanelView>();
    if (engine::Button* close = panel ? panel->CloseButton() : nullptr) {
        if (Press(world, close, [this] { ++_activity.adsClosedEarly; })) _ad.closeEarly = false;
    } else if (engine::AdNetwork::Current().CloseEarly()) {
        ++_activity.adsClosedEarly;
        _ad.closeEarly = false;
    }
}

// Turns to the planned page, draws once when it can pay, asks for one ad draw now and then,
// and closes the store.
void Autopilot::DriveStore(engine::World& world, StoreUI& store) {
    const int wanted = _plan.storeBrickPageFirst ? StoreUI::kBrickPage : StoreUI::kSkinPage;
    if (!_errands.storeTabPressed && store.PageCheck() != wanted) {
        _errands.storeTabPressed = true;
        if (std::size_t(wanted) < store.pageUnCheckBtns.size()) Press(world, store.pageUnCheckBtns[wanted].Get());
        return;
    }
    const bool brickPage = store.PageCheck() == StoreUI::kBrickPage;
    Global& global = Global::Instance();
    const int owned = brickPage ? global.OwnBrickCount() : global.OwnSkinCount();
    const int total = brickPage ? GameConst::BrickTotalCount : GameConst::SkinTotalCount;
    if (!_errands.storeDrawn && GameSaveData::PlayerSaver::GetCoin() >= global.DrawCoinTake(owned) && owned < total) {
        _errands.storeDrawn = true;
        Press(world, store.drawBtn.Get(), [this] { ++_activity.coinDraws; });
    } else if (!_errands.storeAdAsked) {
        _errands.storeAdAsked = true;
        if (_random.Value() < _shares.adDraw) Press(world, store.adBtn.Get(), [this] { ++_activity.adDrawRequests; });
    } else {
        Press(world, store.closeBtn.Get());
    }
}

// Opens the store or asks for the prop ad when the plan says so, then taps to start.
void Autopilot::DriveStart(engine::World& world, StartUI& start) {
    if (_plan.visitStore && !_errands.storeOpened) {
        _errands.storeOpened = true;
        Press(world, start.storeBtn.Get(), [this] { ++_activity.storeVisits; });
    } else if (_plan.askPropAd && !_errands.propAdAsked) {
        _errands.propAdAsked = true;
        Press(world, start.adBtn.Get(), [this] { ++_activity.propAdRequests; });
    } else {
        Press(world, start.tapBtn.Get());
    }
}

void Autopilot::DriveRevive(engine::World& world, ReviveUI& revive) {
    if (_revive.screen.Get() != &revive) {
        ++_activity.reviveOffers;
        const float r = _random.Value();
        const ReviveAnswer answer = r < _shares.reviveAd                         ? ReviveAnswer::TakeAd
                                    : r < _shares.reviveAd + _shares.reviveDecline ? ReviveAnswer::Decline
                                                                                   : ReviveAnswer::LetTimeOut;
        _revive = {&revive, answer, false};
        if (answer == ReviveAnswer::LetTimeOut) ++_activity.revivesLeftToTimeOut;
    }
    if (_revive.answered) return;
    // Pressed again until the answer lands (the screen may not take a press at once).
    switch (_revive.answer) {
    case ReviveAnswer::TakeAd:
        Press(world, revive.reviveBtn.Get(), [this] {
            _revive.answered = true;
            ++_activity.reviveAdRequests;
        });
        break;
    case ReviveAnswer::Decline:
        Press(world, revive.noReviveBtn.Get(), [this] {
            _revive.answered = true;
            ++_activity.revivesDeclined;
        });
        break;
    case ReviveAnswer::LetTimeOut:
        break;
    }
}

// Asks for the trebled coins now and then, then presses continue.
bool Autopilot::DriveResults(engine::World& world, BalanceUI& results) {
    if (_finger.held) {
        LiftFinger(); // before pressing
        return true;
    }
    if (_results.screen.Get() != &results) _results = {&results, _random.Value() < _shares.treble};
    if (!_mayContinue) return false; // the racers may still be running: keep watching
    if (_results.wantTreble && !_results.trebleAsked && results.trebleBtn &&
        results.trebleBtn->gameObject().ActiveInHierarchy()) {
        _results.trebleAsked = true;
        Press(world, results.trebleBtn.Get(), [this] { ++_activity.trebleAdRequests; });
    } else if (!_results.continued) {
        // Pressed again until it lands: the button may not be shown yet (the screen animates).
        Press(world, results.okBtn.Get(), [this] {
            _results.continued = true;
            ++_activity.continues;
        });
    }
    return true;
}

void Autopilot::Drive(engine::World& world) {
    GameMgr* mgr = GameMgr::Instance.Get();
    UIMgr* ui = UIMgr::Instance.Get();
    if (!mgr || !ui) return;
    if (_level.Get() != mgr) StartLevel(*mgr);
    if (_finger.tapping) {
        // The second half of a press: release where it went down.
        Input::SetPointer(_finger.pointer, false);
        _finger.tapping = false;
        return;
    }
    if (_press.waitsForLift) {
        // The finger came up last frame; now the press itself.
        _press.waitsForLift = false;
        if (!PutFingerOn(world, _press.button.Get())) EndPress();
        return;
    }
    if (_press.onClicked) EndPress(); // the release was last frame: the button has answered
    if (DriveScreens(world)) return;
    Player* player = mgr->player.Get();
    if (!player || (player->roleState != RoleState::PLAY && player->roleState != RoleState::END_SPRINT)) {
        if (_finger.held) LiftFinger();
        return;
    }
    Steer(world, *player);
}

namespace {

// Within a straight reach and no longer by road: a place across water or up on another
// island is nearer by air than by road, and the road distances give that away.
bool ReachableDirectly(float remainingHere, float remainingThere, float straight) {
    return remainingHere - remainingThere <= straight * 1.3f + 4.0f;
}

float FlatDistance(const Vec3& a, const Vec3& b) { return glm::distance(Vec3(a.x, 0, a.z), Vec3(b.x, 0, b.z)); }

} // namespace

Vec3 Autopilot::SprintTarget(Player& player) {
    LevelEnd& end = *GameMgr::Instance->levelEnd.Get();
    const Vec3 here = player.transform().Position();
    // A platform counts as reached once the racer is on it, or has touched a later one.
    while (_sprintNext < end.scoreEnds.size()) {
        ScoreEnd* platform = end.scoreEnds[_sprintNext].Get();
        if (platform && platform->gameObject().ActiveInHierarchy() &&
            FlatDistance(platform->transform().Position(), here) > 1.5f && player.scoreEndIndex <= platform->factorIndex)
            break;
        ++_sprintNext;
    }
    if (_sprintNext < end.scoreEnds.size()) return end.scoreEnds[_sprintNext]->transform().Position();
    return here + player.transform().Forward() * 5.0f; // past the last: run on
}

bool Autopilot::FindBrickAhead(Player& player, float remaining, const CourseProgress::Crossing* fillingFor,
                               Vec3& target) const {
    const Vec3 here = player.transform().Position();
    const bool forCrossing = fillingFor != nullptr;
    float best = 30;
    bool found = false;
    // Short of what the water takes, a detour of a couple of seconds is worth it too.
    constexpr float kWaterDetour = 25.0f;
    for (const CourseProgress::Spawner& spawner : _progress.Spawners()) {
        BrickMaker* maker = spawner.maker.Get();
        if (!maker) continue;
        const float straight = FlatDistance(maker->transform().Position(), here);
        const bool ahead = spawner.remaining < remaining + CourseProgress::kAheadTolerance;
        // Out on the water, or past it, it goes on: turning back over the water only to be told,
        // behind it, that the bricks it holds do for that water after all would keep it going
        // to and fro.
        const bool mayTurnBack =
            forCrossing && player.isOnRoad && !_progress.WaterBetween(spawner.remaining, remaining);
        if (!ahead && !(mayTurnBack && straight + spawner.remaining - remaining <= kWaterDetour)) continue;
        // Short of the water's need, the bricks past that water come too late.
        if (forCrossing && spawner.remaining < fillingFor->endRemaining) continue;
        if (!ReachableDirectly(remaining, spawner.remaining, straight)) continue;
        for (engine::GameObject* brick : maker->Bricks()) {
            const Vec3 p = brick->transform().Position();
            const float d = FlatDistance(p, here);
            if (d < best) {
                best = d;
                target = p;
                found = true;
            }
        }
    }
    return found;
}

bool Autopilot::FindPortalAhead(Player& player, float remaining, Vec3& target) const {
    constexpr float kWorthIt = 10.0f; // road saved, so a portal to the side is not a detour
    const Vec3 here = player.transform().Position();
    for (const CourseProgress::Portal& portal : _progress.Portals()) {
        PortalDoor* door = portal.door.Get();
        if (!door || !door->exit || !door->gameObject().ActiveInHierarchy()) continue;
        const Vec3 p = door->transform().Position();
        const float d = FlatDistance(p, here);
        if (d < 25 && portal.doorRemaining < remaining + CourseProgress::kAheadTolerance &&
            portal.exitRemaining < portal.doorRemaining - kWorthIt && portal.exitRemaining < remaining - kWorthIt &&
            ReachableDirectly(remaining, portal.doorRemaining, d)) {
            target = p;
            return true;
        }
    }
    return false;
}

void Autopilot::ReadCrossing(const CourseProgress::Crossing* water) {
    if (water == _crossing.crossing) return;
    _crossing = {water};
    if (!water) return;
    _crossing.length = water->length * (_plan.waterBias + _shares.waterMisjudgement * (2 * _random.Value() - 1));
    _crossing.lineOffset = _shares.lineWander * (2 * _random.Value() - 1);
}

Vec3 Autopilot::ChooseTarget(engine::World& world, Player& player) {
    GameMgr* mgr = GameMgr::Instance.Get();
    LevelEnd* end = mgr->levelEnd.Get();
    const Vec3 here = player.transform().Position();
    if (!end || !end->endPoint) return here + player.transform().Forward();
    if (player.roleState == RoleState::END_SPRINT) return SprintTarget(player);
    const Vec3 goal = end->endPoint->transform().Position();
    auto* nav = engine::NavigationSystem::Current();
    if (!nav || !nav->HasMesh()) return goal;
    if (!_progress.IsFor(mgr, nav->MeshGeneration())) {
        _progress.Build(*nav, world.ActiveScene(), *mgr, goal);
        _crossing = {}; // the crossings were measured anew
    }

    // One path a frame: the way on, and how far the finish is by road. Off the mesh (paving
    // off the lanes) the last distance known stands.
    engine::NavPath& path = _path;
    const bool onRoad = nav->CalculatePath(here, goal, engine::NavAreaBit(RoleNavArea::AREA_ROAD), path);
    if (onRoad) _remaining = path.Length();

    Vec3 target{0};
    // Bricks first while few are carried, or fewer than the next water takes.
    const int carried = int(player.GetBricks().size());
    const CourseProgress::Crossing* water = _progress.NextCrossing(_remaining, here);
    ReadCrossing(water);
    bool shortForWater = water && carried < CourseProgress::BricksToCross(_crossing.length);
    if (shortForWater) {
        _crossing.secondsFilling += world.Clock().deltaTime;
        shortForWater = _crossing.secondsFilling <= _plan.patience; // past its patience it sets out as it is
    }
    if ((carried < _plan.bricksWanted || shortForWater) && FindBrickAhead(player, _remaining, shortForWater ? water : nullptr, target))
        return target;
    if (FindPortalAhead(player, _remaining, target)) return target;
    // Near and over the water the line wanders to one side of the way.
    const bool byWater = water && _remaining < water->startRemaining + kWanderAhead;
    for (const Vec3& corner : path.corners)
        if (FlatDistance(corner, here) > 1.5f) {
            if (!byWater || _crossing.lineOffset == 0) return corner;
            Vec3 along = corner - here;
            along.y = 0;
            return corner + glm::normalize(Vec3(along.z, 0, -along.x)) * _crossing.lineOffset;
        }
    return goal;
}

void Autopilot::Steer(engine::World& world, Player& player) {
    engine::GameObject* steering = player.SteeringObject();
    if (!steering) return;
    const Vec3 target = ChooseTarget(world, player);
    Vec3 to = target - player.transform().Position();
    to.y = 0;
    if (glm::length(to) < 1e-3f) return;
    const float wanted = WrapDegrees(YawOf(to) - YawOf(steering->transform().Forward()));
    const float width = float(engine::Screen::Width());
    if (!_finger.held) {
        // A new press: it does not steer on its own frame.
        _finger.pointer = Vec2(width * 0.5f, float(engine::Screen::Height()) * 0.6f);
        Input::SetPointer(_finger.pointer, true);
        _finger.held = true;
        return;
    }
    const float pixels = std::clamp(wanted / kDegreesPerPixel, -90.0f, 90.0f);
    const float x = _finger.pointer.x + pixels;
    if (x < 20 || x > width - 20) {
        LiftFinger(); // and start again in the middle
        return;
    }
    _finger.pointer.x = x;
    Input::SetPointer(_finger.pointer, true);
}
