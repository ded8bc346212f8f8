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

bool Autopilot::PutFingerOn(engine::World& world, engine::Button* button) {
    auto* uiSystem = world.GetSystem<engine::UiSystem>();
    auto* rect = button ? button->gameObject().GetComponent<engine::RectTransform>() : nullptr;
    if (!uiSystem || !rect || !button->gameObject().ActiveInHierarchy()) return false;
    const auto point = uiSystem->ScreenPointOf(*rect);
    if (!point) return false;
    _pointer = *point;
    Input::SetPointer(_pointer, true);
    _tapDown = true;
    _held = false;
    _settle = 20; // a third of a second for the screen to answer
    return true;
}

Autopilot::~Autopilot() { EndPress(); }

bool Autopilot::Press(engine::World& world, engine::Button* button, std::function<void()> onClicked) {
    if (!button || !button->gameObject().ActiveInHierarchy()) return false;
    EndPress(); // a press before this one has clicked by now, or never will
    _onClicked = std::make_shared<std::function<void()>>(std::move(onClicked));
    _clickListener = button->onClick.AddListener([call = _onClicked] {
        if (auto once = std::exchange(*call, nullptr)) once();
    });
    _pressButton = button;
    if (_held) {
        // The steering finger is still down: over the button it would only move, and a
        // press that starts as a move is a drag. Lift it now, press on the next frame.
        Input::SetPointer(_pointer, false);
        _held = false;
        _pressWaitsForLift = true;
        return true;
    }
    if (PutFingerOn(world, button)) return true;
    EndPress();
    return false;
}

void Autopilot::EndPress() {
    if (engine::Button* button = _pressButton.Get(); button && _clickListener)
        button->onClick.RemoveListener(_clickListener);
    if (_onClicked) *_onClicked = nullptr;
    _onClicked.reset();
    _clickListener = 0;
    _pressButton = nullptr;
    _pressWaitsForLift = false;
}

bool Autopilot::DriveScreens(engine::World& world) {
    GameMgr& mgr = *GameMgr::Instance.Get();
    engine::AdNetwork& ads = engine::AdNetwork::Current();

    // An ad on screen: watch it, or now and then close it at once with the panel's close
    // button (straight through the network where no panel is drawn).
    if (ads.ShownPanel()) {
        if (!_adSeen) {
            _adSeen = true;
            _closeThisAd = _random.Value() < _shares.closeEarly;
        }
        if (_closeThisAd) {
            const auto* panel = world.GetSystem<engine::AdPanelView>();
            engine::Button* close = panel ? panel->CloseButton() : nullptr;
            if (close) {
                if (Press(world, close, [this] { ++_activity.adsClosedEarly; })) _closeThisAd = false;
            } else if (ads.CloseEarly()) {
                ++_activity.adsClosedEarly;
                _closeThisAd = false;
            }
        }
        return true;
    }
    _adSeen = false;
    if (_held && mgr.gameState != GameState::Play) {
        // A finger still down from steering: lift it first, or the next press is a drag.
        Input::SetPointer(_pointer, false);
        _held = false;
        return true;
    }
    if (_settle > 0) {
        --_settle;
        return true;
    }

    if (StoreUI* store = UIMgr::FindScreen<StoreUI>()) {
        // Half the visits go to the brick styles' page first.
        const int wanted = _storeBrickPage ? StoreUI::kBrickPage : StoreUI::kSkinPage;
        if (!_storeTabPressed && store->PageCheck() != wanted) {
            _storeTabPressed = true; // one try: without the tab the pilot shops where it is
            if (std::size_t(wanted) < store->pageUnCheckBtns.size()) Press(world, store->pageUnCheckBtns[wanted].Get());
            return true;
        }
        const int page = store->PageCheck() == StoreUI::kBrickPage ? StoreUI::kBrickPage : StoreUI::kSkinPage;
        Global& global = Global::Instance();
        const int owned = page == StoreUI::kBrickPage ? global.OwnBrickCount() : global.OwnSkinCount();
        const int total = page == StoreUI::kBrickPage ? GameConst::BrickTotalCount : GameConst::SkinTotalCount;
        if (!_storeDrawn && GameSaveData::PlayerSaver::GetCoin() >= global.DrawCoinTake(owned) && owned < total) {
            _storeDrawn = true;
            Press(world, store->drawBtn.Get(), [this] { ++_activity.coinDraws; });
        } else if (!_storeAdAsked) {
            _storeAdAsked = true;
            if (_random.Value() < _shares.adDraw)
                Press(world, store->adBtn.Get(), [this] { ++_activity.adDrawRequests; });
        } else {
            Press(world, store->closeBtn.Get());
        }
        return true;
    }
    if (mgr.gameState == GameState::Wait) {
        StartUI* start = UIMgr::FindScreen<StartUI>();
        if (!start) return false;
        if (_visitStore && !_storeVisited) {
            _storeVisited = true;
            Press(world, start->storeBtn.Get(), [this] { ++_activity.storeVisits; });
        } else if (_askPropAd && !_propAdAsked) {
            _propAdAsked = true;
            Press(world, start->adBtn.Get(), [this] { ++_activity.propAdRequests; });
        } else {
            Press(world, start->tapBtn.Get());
        }
        return true;
    }
    if (ReviveUI* revive = UIMgr::FindScreen<ReviveUI>()) {
        if (_reviveOffer.Get() != revive) {
            _reviveOffer = revive;
            _reviveAnswered = false;
            ++_activity.reviveOffers;
            const float r = _random.Value();
            _reviveChoice = r < _shares.reviveAd ? 0 : r < _shares.reviveAd + _shares.reviveDecline ? 1 : 2;
            if (_reviveChoice == 2) ++_activity.revivesLeftToTimeOut;
        }
        // Pressed again until the answer lands (the screen may not take a press at once).
        if (!_reviveAnswered && _reviveChoice == 0) {
            Press(world, revive->reviveBtn.Get(), [this] {
                _reviveAnswered = true;
                ++_activity.reviveAdRequests;
            });
        } else if (!_reviveAnswered && _reviveChoice == 1) {
            Press(world, revive->noReviveBtn.Get(), [this] {
                _reviveAnswered = true;
                ++_activity.revivesDeclined;
            });
        }
        return true;
    }
    if (BalanceUI* results = UIMgr::FindScreen<BalanceUI>()) {
        if (_held) {
            Input::SetPointer(_pointer, false); // lift the steering finger before pressing
            _held = false;
            return true;
        }
        if (_results.Get() != results) {
            _results = results;
            _trebleAsked = _continued = false;
            _wantTreble = _random.Value() < _shares.treble;
        }
        if (!_mayContinue) return false; // the racers may still be running: keep watching
        if (_wantTreble && !_trebleAsked && results->trebleBtn && results->trebleBtn->gameObject().ActiveInHierarchy()) {
            _trebleAsked = true;
            Press(world, results->trebleBtn.Get(), [this] { ++_activity.trebleAdRequests; });
        } else if (!_continued) {
            // Pressed again until it lands: the button may not be shown yet (the screen animates).
            Press(world, results->okBtn.Get(), [this] {
                _continued = true;
                ++_activity.continues;
            });
        }
        return true;
    }
    return false;
}

void Autopilot::Drive(engine::World& world) {
    GameMgr* mgr = GameMgr::Instance.Get();
    UIMgr* ui = UIMgr::Instance.Get();
    if (!mgr || !ui) return;
    if (_level.Get() != mgr) {
        _level = mgr;
        // Some levels the pilot is patient and fills up; others it hurries on with few bricks.
        _bricksWanted = _random.Range(3, 17);
        _visitStore = _random.Value() < _shares.storeVisit;
        _askPropAd = _random.Value() < _shares.propAd;
        _storeBrickPage = _random.Value() < 0.5f;
        _waterBias = 1 + _shares.waterMisjudgement * (1.5f * _random.Value() - 1);
        _patience = _shares.leastPatience + (_shares.mostPatience - _shares.leastPatience) * _random.Value();
        _judged = nullptr;
        _storeVisited = _storeDrawn = _storeAdAsked = _propAdAsked = _storeTabPressed = false;
        _tapDown = _held = false;
        _settle = 0;
        _remaining = CourseProgress::kUnreachable;
        _sprintNext = 0;
    }
    if (_tapDown) {
        // The second half of a press: release where it went down.
        Input::SetPointer(_pointer, false);
        _tapDown = false;
        return;
    }
    if (_pressWaitsForLift) {
        // The finger came up last frame; now the press itself.
        _pressWaitsForLift = false;
        if (!PutFingerOn(world, _pressButton.Get())) EndPress();
        return;
    }
    if (_onClicked) EndPress(); // the release was last frame: the button has answered
    if (DriveScreens(world)) return;
    Player* player = mgr->player.Get();
    if (!player || (player->roleState != RoleState::PLAY && player->roleState != RoleState::END_SPRINT)) {
        if (_held) Input::SetPointer(_pointer, false);
        _held = false;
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
        _judged = nullptr; // the crossings were measured anew
    }

    // One path a frame: the way on, and how far the finish is by road. Off the mesh (paving
    // off the lanes) the last distance known stands.
    engine::NavPath path;
    const bool onRoad = nav->CalculatePath(here, goal, engine::NavAreaBit(RoleNavArea::AREA_ROAD), path);
    if (onRoad) _remaining = path.Length();

    Vec3 target{0};
    // Bricks first while few are carried, or fewer than the next water takes.
    const int carried = int(player.GetBricks().size());
    const CourseProgress::Crossing* water = _progress.NextCrossing(_remaining, here);
    if (water != _judged) {
        _judged = water;
        if (water) {
            _judgedLength = water->length * (_waterBias + _shares.waterMisjudgement * (2 * _random.Value() - 1));
            _lineOffset = _shares.lineWander * (2 * _random.Value() - 1);
        }
        _fillingFor = 0;
    }
    bool shortForWater = water && carried < CourseProgress::BricksToCross(_judgedLength);
    if (shortForWater) {
        _fillingFor += world.Clock().deltaTime;
        shortForWater = _fillingFor <= _patience; // past its patience it sets out as it is
    }
    if ((carried < _bricksWanted || shortForWater) && FindBrickAhead(player, _remaining, shortForWater ? water : nullptr, target))
        return target;
    if (FindPortalAhead(player, _remaining, target)) return target;
    // Near and over the water the line wanders to one side of the way.
    const bool byWater = water && _remaining < water->startRemaining + kWanderAhead;
    for (const Vec3& corner : path.corners)
        if (FlatDistance(corner, here) > 1.5f) {
            if (!byWater || _lineOffset == 0) return corner;
            Vec3 along = corner - here;
            along.y = 0;
            return corner + glm::normalize(Vec3(along.z, 0, -along.x)) * _lineOffset;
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
    if (!_held) {
        // A new press: it does not steer on its own frame.
        _pointer = Vec2(width * 0.5f, float(engine::Screen::Height()) * 0.6f);
        Input::SetPointer(_pointer, true);
        _held = true;
        return;
    }
    const float pixels = std::clamp(wanted / kDegreesPerPixel, -90.0f, 90.0f);
    const float x = _pointer.x + pixels;
    if (x < 20 || x > width - 20) {
        Input::SetPointer(_pointer, false); // lift the finger and start again in the middle
        _held = false;
        return;
    }
    _pointer.x = x;
    Input::SetPointer(_pointer, true);
}
