/*
 * Runs a computer-controlled racer frame by frame. Update lets the shared Role step run first,
 * then acts on navState while the game is in Play: in AUTO and SHORTCUT the nav agent does the
 * moving, in FIND_BRICK the agent is stopped and the robot shifts its own transform. SetRobotState
 * keeps the agent's stop flag in step with the state, and SetAreaOpen edits the areas its paths
 * may use. Shortcuts already taken or left behind are remembered in _shortCuts, so they are not
 * chosen again.
 */
#include "game/racers/Robot.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/base/Text.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/Collider.h"
#include "engine/scene/World.h"
#include "engine/ui/Text.h"
#include "game/core/GameConst.h"
#include "game/core/StaticNameMgr.h"
#include "game/level/BrickMaker.h"
#include "game/race/GameMgr.h"
#include "game/race/LevelEnd.h"
#include "game/racers/LevelProps.h"
#include "game/racers/ShortCutNeed.h"

using engine::Vec3;

namespace {
engine::World& World() { return *engine::World::Current(); }

bool Contains(const std::vector<engine::Handle<engine::GameObject>>& list, const engine::GameObject* o) {
    return std::any_of(list.begin(), list.end(), [o](const auto& h) { return h.Get() == o; });
}
} // namespace

void Robot::Start() {
    auto& rng = engine::Random::Shared();
    ShowSkin(rng.Range(0, GameConst::SkinTotalCount));
    // AddBrick uses this index into blockMats, so one robot's carried bricks share a material.
    brickIndex = rng.Range(0, GameConst::BrickTotalCount);
    RoleStart();
    AlsoProbeGround(GroundType::ShortCut);
    GameMgr* mgr = GameMgr::Instance.Get();
    if (auto* agent = navMeshAgent.Get(); agent && mgr) {
        if (mgr->levelEnd && mgr->levelEnd->endPoint)
            agent->SetDestination(mgr->levelEnd->endPoint->transform().Position());
        agent->angularSpeed = mgr->roleAngularSpeed;
    }
    SetSpeed(1);
    SetAreaOpen(RoleNavArea::AREA_ROAD, true);
    // Shortcuts start closed; UpdateCheckShortCut opens the area once the robot decides to take
    // one.
    SetAreaOpen(RoleNavArea::AREA_SHORTCUT, false);

    StaticNameMgr& names = StaticNameMgr::Instance();
    // Name ids start at 1000. If the drawn id has no entry, the first one is tried, and failing
    // that the robot gets a random number as its name.
    const StaticName* entry = names.GetById(1000 + rng.Range(0, names.GetTotal()));
    if (!entry) entry = names.GetById(1000);
    roleName = entry ? entry->name : std::to_string(rng.Range(12345, 99999));
    if (auto* label = nameTxt.Get()) label->text = roleName;
}

void Robot::Update() {
    // Has to come first: it refreshes isOnRoad and the ground probe that the code below reads.
    RoleUpdate();
    GameMgr* mgr = GameMgr::Instance.Get();
    if (!mgr || mgr->gameState != GameState::Play) return;
    // In AUTO the short-cut check at the end asks this same test, and nothing in between moves
    // or changes anything unless the robot leaves AUTO: then one query answers both.
    const bool wasAuto = navState == RobotNavState::AUTO;
    _shortCutsUnder.clear();
    // RoleUpdate's test covered the short cuts too: where it found none there are none.
    std::uint32_t shortCuts = 0;
    // GroundProbed returns false if the robot has moved since the probe, and then the full test
    // below is made.
    const bool noShortCut = GroundProbed(GroundType::ShortCut, shortCuts) && shortCuts == 0;
    // Radius 0 means a single sample at the robot's position. The objects are collected only in
    // AUTO, the one state whose check reads them.
    const bool onShortCut = !noShortCut && IsOnGround(transform().Position(), 0, GroundType::ShortCut,
                                                      wasAuto ? &_shortCutsUnder : nullptr);
    isOnShortCut = onShortCut;
    switch (navState) {
    case RobotNavState::SHORTCUT:
        // Both conditions are needed: at the mouth of a shortcut road and shortcut can overlap,
        // and being on the road alone would end the run at once.
        if (isOnRoad && !onShortCut) {
            SetAreaOpen(RoleNavArea::AREA_SHORTCUT, false);
            SetRobotState(RobotNavState::AUTO);
            SetSpeed(isPropAccel ? accelFactor : 1.0f);
        }
        break;
    case RobotNavState::FIND_BRICK: BrickRunStep(); break;
    case RobotNavState::AUTO:
        // The draw happens only when few bricks are carried. At the default rate of 0.05 that is
        // about one search in 20 eligible frames.
        if (int(GetBricks().size()) <= minCheckBrick && engine::Random::Shared().Value() < checkRandRate) {
            const std::vector<BrickMaker*> makers = FindNearestBrick();
            if (!makers.empty()) {
                // The first maker in the controller's list order is used; the search does not sort
                // by distance.
                const std::vector<engine::GameObject*> bricks = makers[0]->Bricks();
                SetRobotState(RobotNavState::FIND_BRICK);
                if (!bricks.empty()) _toPosition = bricks[0]->transform().Position();
                _fromPosition = transform().Position();
                // Larger than any real distance here, so the overshoot test in BrickRunStep cannot
                // fire on the first step.
                _lastDisDelta = 99999;
            }
        }
        break;
    case RobotNavState::WAIT: break;
    }
    if (navState != RobotNavState::AUTO) return;
    if (wasAuto) {
        UpdateCheckShortCut(onShortCut, _shortCutsUnder);
        return;
    }
    // The robot entered AUTO during this frame. It may have moved, and no objects were collected
    // above, so the ground is tested again.
    _shortCutsUnder.clear();
    const bool onShortCutNow = IsOnGround(transform().Position(), 0, GroundType::ShortCut, &_shortCutsUnder);
    UpdateCheckShortCut(onShortCutNow, _shortCutsUnder);
}

// Moves the robot by hand towards _toPosition while its agent is stopped, and returns to AUTO on
// arrival.
void Robot::BrickRunStep() {
    GameMgr* mgr = GameMgr::Instance.Get();
    const float dt = World().Clock().deltaTime;
    const Vec3 here = transform().Position();
    Vec3 dir = _toPosition - here;
    dir.y = 0;
    if (glm::length(dir) > 1e-6f) dir = glm::normalize(dir);
    const float step = (mgr ? mgr->roleVelocity : 10.0f) * dt;
    // Straight at the brick, level: on a raised island the robot keeps to its height.
    const Vec3 p = here + dir * step;
    transform().SetPosition(p);
    const float d = glm::length(engine::Vec2(p.x - _toPosition.x, p.z - _toPosition.z));
    // Arrival is being within one step, e.g. 0.2 units at velocity 10 and a 0.02 s frame. The
    // second test catches a robot that has passed the brick: the distance grows again while still
    // under 0.5.
    if (d <= step || (d > _lastDisDelta && d < 0.5f)) {
        transform().SetPosition(Vec3(_toPosition.x, transform().Position().y, _toPosition.z));
        SetRobotState(RobotNavState::AUTO);
    } else {
        _lastDisDelta = d;
    }
    // Turns a share of the way each frame, 10% at 0.02 s. The clamp keeps a long frame from
    // turning past the target.
    Vec3 facing = transform().Forward() + (dir - transform().Forward()) * std::clamp(5 * dt, 0.0f, 1.0f);
    if (glm::length(facing) > 1e-6f) transform().SetRotation(engine::LookRotation(glm::normalize(facing)));
}

std::vector<BrickMaker*> Robot::FindNearestBrick() {
    std::vector<BrickMaker*> out;
    GameMgr* mgr = GameMgr::Instance.Get();
    if (!mgr) return out;
    for (const auto& handle : mgr->brickMakers) {
        BrickMaker* maker = handle.Get();
        // Counts makers with at least three bricks that lie inside the sector ahead of the robot.
        if (maker && maker->BrickCount() > 2 && InArea(transform(), maker->transform(), checkAngle, checkRadius))
            out.push_back(maker);
    }
    return out;
}

bool Robot::InArea(const engine::Transform& fromTran, const engine::Transform& toTran, float angle, float radius) const {
    const Vec3 v = toTran.Position() - fromTran.Position();
    const float length = glm::length(v);
    // Written as a negation so that a NaN length is rejected too.
    if (!(length < radius)) return false;
    if (length < 1e-6f) return true;
    // Rounding can push the dot product slightly past 1, where acos would give NaN.
    const float cosine = std::clamp(glm::dot(v / length, glm::normalize(fromTran.Forward())), -1.0f, 1.0f);
    // The angle is the full opening, so 90 accepts up to 45 degrees to either side.
    return glm::degrees(std::acos(cosine)) <= angle * 0.5f;
}

// Follows which shortcut the robot stands on and decides whether to take it. Update calls it only
// in AUTO.
void Robot::UpdateCheckShortCut(bool onShortCut, const std::vector<engine::GameObject*>& under) {
    if (!onShortCut) {
        _onShortCutCheckTime = 0;
        _onShortCutObj = nullptr;
        return;
    }
    // The robot has stepped from the tracked shortcut onto another, so tracking starts afresh.
    if (_onShortCutObj && std::find(under.begin(), under.end(), _onShortCutObj.Get()) == under.end()) {
        _onShortCutCheckTime = 0;
        _onShortCutObj = nullptr;
    }
    if (!_onShortCutObj)
        for (engine::GameObject* o : under)
            if (o->GetComponent<ShortCut>() && !Contains(_shortCuts, o)) _onShortCutObj = o;
    engine::GameObject* current = _onShortCutObj.Get();
    if (!current) return;
    ShortCut* c = current->GetComponent<ShortCut>();
    if (!c) {
        engine::Log::Error("没有ShortCut组件，不知道在什么Object上 Name:" + current->Name());
        return;
    }
    // The draw repeats every frame: at 0.5, five frames on the shortcut give about a 97% chance of
    // passing it once. A passCount above zero shuts the shortcut to robots that come later.
    if (c->passCount <= 0 && shortCutAi >= engine::Random::Shared().Value() && CanWalkShortCut(*current)) {
        engine::Log::Info(engine::Cat("要走捷径,当前捷径状态:", c->passCount, current->Name()));
        // State before area: opening the area plans a new path and expects an agent that is not
        // stopped.
        SetRobotState(RobotNavState::SHORTCUT);
        SetAreaOpen(RoleNavArea::AREA_SHORTCUT, true);
        GameMgr* mgr = GameMgr::Instance.Get();
        const float f = isPropAccel ? accelFactor : 1.0f;
        SetSpeed((mgr ? mgr->roleAccFactor : 1.2f) * f * 1.5f);
        c->passCount += 1;
        ++raceStats.shortcutsTaken;
        _shortCuts.emplace_back(current);
    }
    _onShortCutCheckTime += World().Clock().deltaTime;
}

bool Robot::CanWalkShortCut(engine::GameObject& shortCut) {
    const float cloudRun = isPropNoBrick ? noBrickTime * (navMeshAgent ? navMeshAgent->speed : 0.0f) : 0.0f;
    // The stack must be strictly larger than the computed need. The distance run during
    // noBrickTime enters that need, e.g. 2 s at speed 10 gives 20 units.
    return ShortCutStackToExceed(shortCut.transform().LocalScale().z, cloudRun) < float(GetBricks().size());
}

void Robot::SetRobotState(RobotNavState state) {
    navState = state;
    if (auto* agent = navMeshAgent.Get())
        agent->SetStopped(!(state == RobotNavState::AUTO || state == RobotNavState::SHORTCUT));
}

void Robot::SetAreaOpen(int area, bool open) {
    auto* agent = navMeshAgent.Get();
    if (!agent) return;
    // Turns an area index into a mask bit: 4 becomes 16, and 31 the top bit, which is why the
    // shift is unsigned.
    const std::uint32_t bit = 1u << (unsigned(area) % 32u);
    if (!open) {
        agent->areaMask &= ~bit;
        return;
    }
    agent->areaMask |= bit;
    // Only opening the shortcut area replans, since the current path was found without it.
    if (area == RoleNavArea::AREA_SHORTCUT) {
        if (agent->IsStopped()) engine::Log::Error("SetAreaOpen AREA_SHORTCUT Current is Shop AutoNav ?????");
        AutoNavNewPath();
    }
}

// Replaces the path with a fresh one to the finish. The area mask must already be updated; without
// an end point the old path is kept.
void Robot::AutoNavNewPath() {
    auto* agent = navMeshAgent.Get();
    GameMgr* mgr = GameMgr::Instance.Get();
    if (!agent || !mgr || !mgr->levelEnd || !mgr->levelEnd->endPoint) return;
    agent->ResetPath();
    engine::NavPath path;
    agent->CalculatePath(mgr->levelEnd->endPoint->transform().Position(), path);
    if (!agent->SetPath(path)) engine::Log::Info("设置失败");
}

void Robot::OnTriggerExit(engine::Collider& other) {
    // A volume the entry handling destroyed (a brick, a prop) gets no exit handling.
    if (other.gameObject().IsDestroyPending()) return;
    // Held as a handle because HandleTriggerEnter may destroy the volume; it is looked up again
    // before use.
    engine::Handle<engine::GameObject> volume = &other.gameObject();
    HandleTriggerEnter(other);
    engine::GameObject* o = volume.Get();
    if (!o || o->IsDestroyPending() || !o->CompareTag("ShortCut")) return;
    // A shortcut the robot chose is already listed, so leaving its volume does not cancel the run.
    // One it passed by is listed now and will not be considered later.
    if (Contains(_shortCuts, o)) return;
    _shortCuts.emplace_back(o);
    GameMgr* mgr = GameMgr::Instance.Get();
    if (mgr && mgr->gameState == GameState::Play) {
        SetAreaOpen(RoleNavArea::AREA_SHORTCUT, false);
        SetRobotState(RobotNavState::AUTO);
    }
}

void Robot::OnTransmit(PortalDoor& portalDoor) {
    engine::GameObject* exit = portalDoor.exit.Get();
    if (!exit) return;
    const Vec3 p = exit->transform().Position();
    transform().SetPositionAndRotation(p, exit->transform().Rotation()); // at the exit's height
    // A brick chosen before the portal now lies behind it: walking back would carry the
    // robot through the portal again, for ever. It follows its agent from the exit instead.
    if (navState == RobotNavState::FIND_BRICK) SetRobotState(RobotNavState::AUTO);
}

void Robot::OnDie() { roleState = RoleState::DIE; }
