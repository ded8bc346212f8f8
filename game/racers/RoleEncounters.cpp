// What a racer runs into: bricks, portals, props, water, the score platforms and the balls
// that knock bricks off its stack.
#include "game/racers/Role.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/physics/Collision.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/GameConst.h"
#include "game/level/BrickMaker.h"
#include "game/race/ScoreEnd.h"
#include "game/racers/Character.h"
#include "game/racers/LevelProps.h"
#include "game/racers/RoleParts.h"
#include "game/screens/GameUI.h"
#include "game/screens/UIMgr.h"
#include "game/services/AudioConst.h"
#include "game/services/AudioMgr.h"
#include "game/services/SdkInterface.h"

using engine::Vec3;
using role_parts::AccelTimer;
using role_parts::AddBrickTimer;
using role_parts::Detach;
using role_parts::NoBrickTimer;
using role_parts::PlayEffect;
using role_parts::PlayEffectAt;
using role_parts::World;

namespace {

// A hurt knocks this share off the stack, at least kHurtLeastBricks (all of a smaller
// stack), and throws each brick off with a random push of up to kHurtThrowAcross along the
// ground and kHurtThrowUp upward.
constexpr double kHurtShare = 0.3;
constexpr int kHurtLeastBricks = 5;
constexpr float kHurtThrowAcross = 50;
constexpr float kHurtThrowUp = 10;

} // namespace

void Role::OnTriggerEnter(engine::Collider& other) { HandleTriggerEnter(other); }

// Sorts a trigger by the tag of the object that was hit; a tag not listed here does nothing. Each
// branch also checks for the component it needs, so a tagged object lacking it is passed over,
// except that a brick counts even without its maker.
void Role::HandleTriggerEnter(engine::Collider& other) {
    engine::GameObject& volume = other.gameObject();
    const std::string& tag = volume.Tag();
    if (tag == "Brick") {
        engine::Transform* parent = volume.transform().Parent();
        BrickMaker* maker = parent ? parent->gameObject().GetComponent<BrickMaker>() : nullptr;
        // A missing maker is only logged: the racer still gets its brick from AddBrick below.
        if (!maker) engine::Log::Error("BrickMaker is NULL");
        else maker->CollBrick(&volume);
        AddBrick();
        if (IsThePlayer()) {
            SdkInterface::Vibrate();
            if (GameUI* hud = UIMgr::FindScreen<GameUI>()) hud->ShowScore();
            AudioMgr::PlayEffect(AudioConst::AudioGetBrick);
        }
    } else if (tag == "PortalDoor") {
        engine::Transform* parent = volume.transform().Parent();
        if (PortalDoor* portal = parent ? parent->gameObject().GetComponent<PortalDoor>() : nullptr) {
            // A portal without an exit is not counted, yet OnTransmit still hears of it.
            if (portal->exit) ++raceStats.portalsUsed;
            OnTransmit(*portal);
        }
    } else if (tag == "PropCloud") {
        // The prop is used up only when its component is found; otherwise it stays in the scene
        // and is not counted.
        if (Cloud* prop = volume.GetComponent<Cloud>()) {
            UseProp(GameConst::PropCloud, prop->duration, 0);
            ++raceStats.propsPicked;
            World().Destroy(&volume);
        }
    } else if (tag == "PropShoes") {
        if (Shoes* prop = volume.GetComponent<Shoes>()) {
            UseProp(GameConst::PropShoes, prop->accelTime, prop->accelFactor);
            ++raceStats.propsPicked;
            World().Destroy(&volume);
        }
    } else if (tag == "PropBrickBuff") {
        if (BrickBuff* prop = volume.GetComponent<BrickBuff>()) {
            UseProp(GameConst::PropBrickBuff, prop->duration, 0);
            ++raceStats.propsPicked;
            World().Destroy(&volume);
        }
    } else if (tag == "Hell") {
        const bool player = IsThePlayer();
        // A player that has already finished makes no splash and cannot die here.
        if (player && roleState == RoleState::END) return;
        const Vec3 p = transform().Position();
        // A racer already below height 0 splashes at 0, so at y = -1.5 the effect is not played
        // under the surface.
        PlayEffectAt("fx/Splash", Vec3(p.x, std::max(p.y, 0.0f), p.z));
        // Water ends the player's sprint as a finish with its bonus, not as a fall, so fellInWater
        // stays as it was.
        if (roleState == RoleState::END_SPRINT && player) {
            GamePlayerEnd();
        } else {
            raceStats.fellInWater = true;
            OnDie();
        }
    } else if (tag == "EndScore") {
        if (ScoreEnd* platform = volume.GetComponent<ScoreEnd>()) OnEnterScoreEnd(*platform);
    }
}

void Role::OnCollisionEnter(const engine::Collision& collision) {
    if (collision.collider && collision.collider->gameObject().CompareTag("PropBall")) TriggerHurt();
}

void Role::UseProp(int propId, float duration, float param) {
    // Makes GroundProbed answer false, so the racer's own Update tests the ground afresh.
    _groundProbe.stands = false; // a cloud shows, effects start
    if (propId == GameConst::PropCloud) {
        // With 2 of 5 seconds run, another cloud of 5 makes the total 10, leaving 8.
        NoBrickTimer(*this).Add(duration);
        if (engine::Rigidbody* body = Body()) body->SetUseGravity(false);
        if (Character* c = character.Get()) {
            const CharacterState s = c->GetAnimatorState();
            // A racer already rising or standing on a cloud keeps its animation; a second cloud
            // only adds time.
            if (s != CharacterState::CLOUD_UP && s != CharacterState::CLOUD_STAND)
                c->ShowAnimator(CharacterState::CLOUD_UP);
        }
    } else if (propId == GameConst::PropShoes) {
        // A second pair of shoes lengthens the run and keeps the stronger push.
        accelFactor = isPropAccel ? std::max(accelFactor, param) : param;
        // Must follow the line above: Add turns isPropAccel on, and the factor would then be
        // compared with one left from an earlier run.
        AccelTimer(*this).Add(duration);
        PlayEffect(particleFlame.Get(), true);
    } else if (propId == GameConst::PropBrickBuff) {
        AddBrickTimer(*this).Add(duration);
        PlayEffect(particleAddBrick.Get(), true);
    }
}

// Further hits are ignored while _forbidHurt is set. The flags and their clocks start even when
// the stack is empty.
void Role::TriggerHurt() {
    if (_forbidHurt) return;
    _forbidBack = true;
    _forbidBackTimeCount = 0;
    _forbidHurt = true;
    _forbidHurtTimeCount = 0;
    const int n = int(_bricks.size());
    if (n >= 1) WithStackAtRest([&] {
        // 25 bricks lose 8 (7.5 rounded up), 12 lose 5 because 4 is under the least, and 3 lose
        // all 3.
        const int d = std::min(n, std::max(kHurtLeastBricks, int(std::ceil(kHurtShare * n))));
        for (int i = 0; i < d; ++i) {
            // Copied before the pop, which destroys the stack's own entry.
            engine::Handle<engine::GameObject> top = _bricks.back();
            _bricks.pop_back();
            engine::GameObject* brick = top.Get();
            // A brick that no longer exists still counts towards the share.
            if (!brick) continue;
            brick->AddComponent<engine::MeshCollider>();
            Detach(*brick);
            // With this tag the brick matches no branch of HandleTriggerEnter, so touching it does
            // not put it back on a stack.
            brick->SetTag("DiscardBrick");
            auto* body = brick->AddComponent<engine::Rigidbody>();
            auto& rng = engine::Random::Shared();
            // Drawn one by one because C++ leaves the order of evaluating call arguments open.
            const float r1 = rng.Value(), r2 = rng.Value(), r3 = rng.Value();
            body->AddForce(Vec3(kHurtThrowAcross * r1, kHurtThrowUp * r2, kHurtThrowAcross * r3));
        }
    });
    if (IsThePlayer()) {
        SdkInterface::Vibrate();
        AudioMgr::PlayEffect(AudioConst::AudioForbid);
    }
}

