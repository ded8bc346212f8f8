#include "game/pilot/Autopilot.h"

#include <algorithm>
#include <cmath>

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
#include "game/screens/StartUI.h"
#include "game/screens/UIMgr.h"

using engine::Input;
using engine::Vec2;
using engine::Vec3;

namespace {

constexpr float kDegreesPerPixel = 120.0f / 1080.0f;

float YawOf(const Vec3& v) { return glm::degrees(std::atan2(v.x, v.z)); }

float WrapDegrees(float a) {
    while (a > 180) a -= 360;
    while (a < -180) a += 360;
    return a;
}

} // namespace

Autopilot::Autopilot(std::uint64_t seed) : _random(seed ^ 0x5EEDF00Dull) {}

void Autopilot::Tap(engine::World& world, Vec2 at) {
    // Down on one frame, up on the next: a click.
    Input::SetPointer(at, !_tapDown);
    _tapDown = !_tapDown;
    _held = false;
}

void Autopilot::Drive(engine::World& world) {
    GameMgr* mgr = GameMgr::Instance.Get();
    UIMgr* ui = UIMgr::Instance.Get();
    if (!mgr || !ui) return;
    if (_level != mgr) {
        _level = mgr;
        // Some levels the pilot is patient and fills up; others it hurries on with few bricks.
        _bricksWanted = _random.Range(3, 17);
        _tapDown = _held = false;
    }
    if (mgr->gameState == GameState::Wait) {
        engine::GameObject* start = ui->FindUI("StartUI");
        StartUI* screen = start ? start->GetComponent<StartUI>() : nullptr;
        auto* uiSystem = world.GetSystem<engine::UiSystem>();
        engine::Button* button = screen ? screen->tapBtn.Get() : nullptr;
        auto* rect = button ? button->gameObject().GetComponent<engine::RectTransform>() : nullptr;
        if (uiSystem && rect)
            if (auto point = uiSystem->ScreenPointOf(*rect)) Tap(world, *point);
        return;
    }
    Player* player = mgr->player.Get();
    if (!player || (player->roleState != RoleState::PLAY && player->roleState != RoleState::END_SPRINT)) {
        if (_held) Input::SetPointer(_pointer, false);
        _held = false;
        return;
    }
    Steer(world, *player);
}

Vec3 Autopilot::ChooseTarget(engine::World& world, Player& player) {
    GameMgr* mgr = GameMgr::Instance.Get();
    LevelEnd* end = mgr->levelEnd.Get();
    const Vec3 here = player.transform().Position();
    if (!end || !end->endPoint) return here + player.transform().Forward();
    if (player.roleState == RoleState::END_SPRINT) {
        for (auto& platform : end->scoreEnds)
            if (platform && platform->gameObject().ActiveInHierarchy() && platform->transform().Position().z > here.z + 1)
                return platform->transform().Position();
        return end->scoreEnds.empty() || !end->scoreEnds.back() ? here + Vec3(0, 0, 5)
                                                                 : end->scoreEnds.back()->transform().Position();
    }
    // Bricks first while few are carried: the nearest one ahead on a spawner.
    if (int(player.GetBricks().size()) < _bricksWanted) {
        float best = 30;
        Vec3 target{0};
        bool found = false;
        for (auto& handle : mgr->brickMakers)
            if (BrickMaker* maker = handle.Get())
                for (engine::GameObject* brick : maker->Bricks()) {
                    const Vec3 p = brick->transform().Position();
                    const float d = glm::distance(Vec3(p.x, 0, p.z), Vec3(here.x, 0, here.z));
                    if (p.z > here.z - 1.5f && d < best) {
                        best = d;
                        target = p;
                        found = true;
                    }
                }
        if (found) return target;
    }
    // A portal a little ahead is a free jump forward.
    for (PortalDoor* portal : world.ActiveScene().FindObjectsOfType<PortalDoor>()) {
        const Vec3 p = portal->transform().Position();
        if (p.z > here.z + 1 && p.z < here.z + 25 && std::abs(p.x - here.x) < 8 && portal->exit &&
            portal->exit->transform().Position().z > p.z)
            return p;
    }
    const Vec3 goal = end->endPoint->transform().Position();
    if (auto* nav = engine::NavigationSystem::Current()) {
        engine::NavPath path;
        nav->CalculatePath(here, goal, engine::NavAreaBit(RoleNavArea::AREA_ROAD), path);
        for (const Vec3& corner : path.corners)
            if (glm::distance(Vec3(corner.x, 0, corner.z), Vec3(here.x, 0, here.z)) > 1.5f) return corner;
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
