/*
 * Steers the player's racer from drags and moves it by writing its transform, not through the
 * navigation agent. Each frame a drag turns an invisible steering object, the racer's facing eases
 * toward that object, and the racer then advances along its own facing. Start must have created
 * the steering object before a drag can turn anything. Triggers lead to the finish, portals and
 * score platforms, while death runs through one revive before the game is lost.
 */
#include "game/racers/Player.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/input/Input.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Text.h"
#include "game/core/GameConst.h"
#include "game/core/GameSaveData.h"
#include "game/core/Global.h"
#include "game/race/GameMgr.h"
#include "game/race/LevelEnd.h"
#include "game/race/ScoreEnd.h"
#include "game/racers/LevelProps.h"
#include "game/screens/ReviveUI.h"
#include "game/screens/UIMgr.h"

using engine::Vec3;

namespace {
engine::World& World() { return *engine::World::Current(); }

// A drag across kTurnDragPixels turns the steering by kTurnDragDegrees.
constexpr float kTurnDragDegrees = 120.0f;
// A drag of 540 pixels therefore turns the steering by 60 degrees.
constexpr float kTurnDragPixels = 1080.0f;
// How fast the racer's facing eases toward the steering's, per second.
constexpr float kFacingFollowRate = 6;
// Each prop of the start screen's reward runs this long; the shoes push this hard.
constexpr float kRewardPropSeconds = 10;
constexpr float kRewardShoesFactor = 1.5f;
// The test flag's speed-up, over the run speed.
constexpr float kTestAccelFactor = 2.0f;
// A revived racer starts again with this many bricks.
constexpr int kReviveBricks = 20;

// Forward directions ease by a normalised linear blend, as the racers turn everywhere.
Vec3 BlendForward(const Vec3& from, const Vec3& to, float t) {
    // The clamp keeps a long frame from overshooting the target. Opposite directions cancel out
    // halfway, leaving nothing to normalise, so the target is returned instead.
    Vec3 v = from + (to - from) * std::clamp(t, 0.0f, 1.0f);
    return glm::length(v) > 1e-6f ? glm::normalize(v) : to;
}
} // namespace

void Player::Start() {
    isRevive = false;
    ShowSkin(Global::Instance().curSkin);
    brickIndex = Global::Instance().curBrick;
    RoleStart();
    // Update moves the transform itself, so the agent must not drive it as well; only its speed
    // value is still read there.
    if (auto* agent = navMeshAgent.Get()) {
        agent->SetStopped(true);
        agent->SetEnabled(false);
    }
    engine::GameObject* steering = World().CreateObject("PlayerForward");
    // Starting from the racer's own facing keeps it running straight until the first drag.
    steering->transform().SetRotation(engine::LookRotation(transform().Forward()));
    _forward = steering;
    roleName = GameSaveData::PlayerSaver::GetName();
    if (auto* label = nameTxt.Get()) label->text = roleName;
}

void Player::Update() {
    if (testBrick && GetBricks().empty() && roleState != RoleState::END_SPRINT) AddBrick();
    RoleUpdate();
    GameMgr* mgr = GameMgr::Instance.Get();
    const float dt = World().Clock().deltaTime;
    if (mgr && mgr->gameState == GameState::Play) {
        // With the permanent effect on, a new prop starts only when none of the three is running.
        // The order is shoes, cloud, brick buff, then shoes again; 0 means none has been used yet.
        // The last one is kept on the controller.
        if (mgr->permanentEffect && !isPropAccel && !isPropAddBrick && !isPropNoBrick && roleState != RoleState::END) {
            int& last = mgr->permanentLastProp;
            if (last == 0) last = GameConst::PropShoes;
            else if (last == GameConst::PropShoes) last = GameConst::PropCloud;
            else if (last == GameConst::PropCloud) last = GameConst::PropBrickBuff;
            else if (last == GameConst::PropBrickBuff) last = GameConst::PropShoes;
            UseProp(last, kRewardPropSeconds, kRewardShoesFactor);
        }
        if (roleState == RoleState::PLAY || roleState == RoleState::END_SPRINT) {
            std::uint32_t road = 0;
            // A probe result is used when there is one; otherwise the ground is tested directly.
            // Off the road the speed is left as it was last set.
            if (GroundProbed(GroundType::Road, road) ? road != 0 : IsOnGround(transform().Position(), 0, GroundType::Road))
                SetSpeed(isPropAccel ? accelFactor : (testAccel ? kTestAccelFactor : 1.0f));

            engine::GameObject* steering = _forward.Get();
            const Vec3 pointer(engine::Input::PointerPosition(), 0.0f);
            if (engine::Input::PointerDown()) {
                // A press only records where the finger landed; otherwise the jump from the
                // previous touch would count as a drag.
                _lastInputPos = pointer;
            } else if (engine::Input::PointerHeld()) {
                const Vec3 delta = pointer - _lastInputPos;
                _lastInputPos = pointer;
                if (std::abs(delta.x) > engine::kFloatEpsilon && steering) {
                    // Moving 9 pixels to the right gives 9 * 120 / 1080 = 1 degree of yaw.
                    const engine::Quat turn = engine::QuatFromEuler(Vec3(0, delta.x * kTurnDragDegrees / kTurnDragPixels, 0));
                    steering->transform().SetRotation(steering->transform().Rotation() * turn);
                }
            }
            if (steering) {
                // At 60 frames a second the blend is 6 / 60 = 0.1, a tenth of the remaining way
                // each frame.
                const Vec3 facing = BlendForward(transform().Forward(), steering->transform().Forward(), kFacingFollowRate * dt);
                transform().SetRotation(engine::LookRotation(facing));
            }
            float speed = navMeshAgent ? navMeshAgent->speed : 0.0f;
            if (testAccel) speed *= kTestAccelFactor;
            transform().SetPosition(transform().Position() + transform().Forward() * speed * dt);
        }
        if (playState == PlayState::PAVE_ROAD) {
            // While paving, the racer is held at height 0 whatever else moved it this frame.
            const Vec3 p = transform().Position();
            transform().SetPosition(Vec3(p.x, 0.0f, p.z));
        }
    }
    if (engine::Canvas* label = nameCanvas.Get()) {
        if (!_camera) _camera = World().ActiveScene().FindWithTag("MainCamera");
        // Copying the camera's rotation keeps the name label parallel to the screen as the racer
        // turns.
        if (engine::GameObject* camera = _camera.Get()) label->transform().SetRotation(camera->transform().Rotation());
    }
}

void Player::OnTriggerEnter(engine::Collider& other) {
    HandleTriggerEnter(other);
    if (other.gameObject().CompareTag("End")) RunToEndStand();
}

void Player::OnTransmit(PortalDoor& portalDoor) {
    engine::GameObject* exit = portalDoor.exit.Get();
    if (!exit) return;
    const engine::Transform& e = exit->transform();
    // The steering turns along with the racer; left at the old heading, it would pull the racer
    // back round after the portal.
    if (engine::GameObject* steering = _forward.Get()) steering->transform().SetRotation(engine::LookRotation(e.Forward()));
    transform().SetPosition(e.Position()); // at the exit's height, a raised island's too
    transform().SetRotation(engine::LookRotation(_forward ? _forward->transform().Forward() : e.Forward()));
}

void Player::OnEnterScoreEnd(ScoreEnd& platform) {
    GameMgr* mgr = GameMgr::Instance.Get();
    if (!IsThePlayer() || !mgr || !mgr->levelEnd) return;
    // The highest platform reached counts, so touching a lower one again takes nothing away. With
    // 10 platforms, index 9 ends the run, since 9 + 1 >= 10.
    scoreEndIndex = std::max(scoreEndIndex, platform.factorIndex);
    if (scoreEndIndex + 1 >= int(mgr->levelEnd->scoreEnds.size())) GamePlayerEnd();
}

// The first death opens the revive screen and waits; once a revive has been used, the next death
// ends the game as lost. The state checks let repeated calls during the same death pass without
// effect.
void Player::OnDie() {
    if (isRevive) {
        if (roleState == RoleState::DIE) return;
        engine::Log::Error("Player死亡了");
        roleState = RoleState::DIE;
        if (GameMgr* mgr = GameMgr::Instance.Get()) mgr->GameOver(false);
        return;
    }
    if (roleState == RoleState::WAIT_REVIVE || roleState == RoleState::DIE) return;
    roleState = RoleState::WAIT_REVIVE;
    // The body is removed for the wait, and OnRevive adds a new one.
    if (auto* body = Body()) World().Destroy(body);
    if (UIMgr* ui = UIMgr::Instance.Get()) ui->Push(ReviveUI::kScreenName);
}

// Works once per race: isRevive also tells OnDie that the next death is final.
void Player::OnRevive() {
    if (isRevive) return;
    isRevive = true;
    roleState = RoleState::PLAY;
    transform().SetPosition(_lastRoadPosition);
    if (engine::GameObject* steering = _forward.Get())
        transform().SetRotation(engine::LookRotation(steering->transform().Forward()));
    auto* body = gameObject().AddComponent<engine::Rigidbody>();
    // The facing is set by script, so physics contacts must not turn the body.
    body->SetFreezeRotation(true);
    for (int i = 0; i < kReviveBricks; ++i) AddBrick();
}
