#include "game/racers/Role.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/Animator.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/base/Text.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Layers.h"
#include "game/core/GameConst.h"
#include "game/race/GameMgr.h"
#include "game/race/LevelEnd.h"
#include "game/racers/Character.h"
#include "game/racers/RoleParts.h"
#include "game/services/AudioConst.h"
#include "game/services/AudioMgr.h"
#include "game/services/SdkInterface.h"

using engine::Vec3;
using role_parts::AccelTimer;
using role_parts::AddBrickTimer;
using role_parts::Detach;
using role_parts::NoBrickTimer;
using role_parts::PlayEffect;
using role_parts::World;

namespace {

float DeltaTime() { return World().Clock().deltaTime; }

// The ground-test capsule: how far it reaches below the racer's origin, its share of the
// capsule collider's radius, and its size for a racer without a capsule collider.
constexpr float kGroundProbeReach = 0.2f;
constexpr float kGroundProbeRadiusShare = 0.9f;
constexpr float kGroundProbeRadiusWithoutCapsule = 0.45f;
constexpr float kGroundProbeHeightWithoutCapsule = 2.0f;
// Seconds after a hurt during which the racer cannot be hurt again.
constexpr float kHurtGuardSeconds = 0.5f;
// Seconds between two paving steps off the road.
constexpr float kPaveInterval = 0.08f;
// A racer this close to the level's end point has finished.
constexpr float kFinishReach = 1.0f;
// The running speed when no race controller sets one.
constexpr float kDefaultRunSpeed = 10.0f;
// Chance that a brick picked up under the brick buff counts twice.
constexpr float kBrickBuffDoubleChance = 0.5f;
// The stack in the basket: spacing of the bricks across, up and back, where the first row
// sits, and the bricks' scale while carried.
constexpr float kBasketColumnPitch = 0.3f;
constexpr float kBasketLayerHeight = 0.08f;
constexpr float kBasketRowPitch = 0.25f;
constexpr float kBasketFirstRow = -0.1f;
constexpr float kCarriedBrickScale = 0.5f;
// The stack's sway: the speed at which it sways fully, how fast it follows the speed (per
// second), and the highest layer that still sways further than the one below.
constexpr float kSwayFullSpeed = 10.0f;
constexpr float kSwayFollowRate = 5.0f;
constexpr int kSwayTopLayer = 30;

// Layers that each ground test leaves out; every other layer takes part.
std::uint32_t GroundMask(GroundType type) {
    using engine::Layers;
    const std::uint32_t all = 0xFFFFFFFFu;
    switch (type) {
    case GroundType::Road: return all & ~Layers::GetMask("Default", "Role", "ShortCut", "Hell", "PaveBrick", "UI");
    case GroundType::PaveBrick: return all & ~Layers::GetMask("Default", "Role", "ShortCut", "Hell", "Road", "UI");
    case GroundType::ShortCut: return all & ~Layers::GetMask("Default", "Role", "Hell", "PaveBrick", "Road", "UI");
    }
    return 0;
}

const char* GroundTag(GroundType type) {
    switch (type) {
    case GroundType::Road: return "Road";
    case GroundType::PaveBrick: return "PaveBrick";
    case GroundType::ShortCut: return "ShortCut";
    }
    return "";
}

} // namespace

CarriedBrick::CarriedBrick(engine::GameObject* brick, BrickLook* look) : Handle(brick), look(look) {}

bool Role::IsThePlayer() const {
    GameMgr* mgr = GameMgr::Instance.Get();
    return mgr && mgr->IsPlayer(this);
}

engine::Rigidbody* Role::Body() const { return gameObject().GetComponent<engine::Rigidbody>(); }

void Role::RoleStart() {
    isAlive = true;
    if (Character* c = character.Get()) c->role = this;
    _capsuleCollider = gameObject().GetComponent<engine::CapsuleCollider>();
    _overLapCapsuleOffset = kGroundProbeReach;
    _capsuleRadius =
        _capsuleCollider ? kGroundProbeRadiusShare * _capsuleCollider->radius() : kGroundProbeRadiusWithoutCapsule;
    _groundMasksReady = false; // the layer table is read again
}

void Role::RoleUpdate() {
    GameMgr* mgr = GameMgr::Instance.Get();
    if (!mgr) return;
    const float dt = DeltaTime();
    _groundProbe.stands = false;
    if (mgr->gameState == GameState::Play) {
        // The tests in one query (the racer's own Update may read it too, see GroundProbed):
        // they differ only in the layers they count.
        const std::uint32_t road = GroundMaskOf(GroundType::Road), paved = GroundMaskOf(GroundType::PaveBrick);
        const std::uint32_t probed = road | paved | _groundProbeAlso;
        const std::uint32_t under = (road | paved) ? GroundLayersAt(transform().Position(), probed) : 0;
        if (road | paved) _groundProbe = {true, transform().Version(), probed, under};
        const bool onRoad = (under & road) != 0;
        const bool onPaved = (under & paved) != 0;
        isOnRoad = onRoad;
        isOnPaveBrick = onPaved;

        if (AccelTimer(*this).RunOut(dt)) {
            _groundProbe.stands = false;
            accelFactor = 1;
            PlayEffect(particleFlame.Get(), false);
        }
        if (NoBrickTimer(*this).RunOut(dt)) {
            _groundProbe.stands = false;
            if (engine::Rigidbody* body = Body()) body->SetUseGravity(true);
            if (Character* c = character.Get()) c->ShowAnimator(CharacterState::CLOUD_DOWN);
        }
        if (AddBrickTimer(*this).RunOut(dt)) {
            _groundProbe.stands = false;
            PlayEffect(particleAddBrick.Get(), false);
        }
        if (_forbidHurt) {
            _forbidHurtTimeCount += dt;
            if (_forbidHurtTimeCount > kHurtGuardSeconds) {
                _forbidHurt = false;
                _forbidHurtTimeCount = 0;
            }
        }

        const float f = isPropAccel ? accelFactor : 1.0f;
        switch (playState) {
        case PlayState::RUN:
            if (onRoad) {
                SetSpeed(f);
            } else {
                playState = PlayState::PAVE_ROAD;
                SetSpeed(mgr->roleAccFactor * f);
            }
            break;
        case PlayState::PAVE_ROAD:
            if (onRoad) {
                playState = PlayState::RUN;
                SetSpeed(f);
            } else if (_lastBrickPaveTime > kPaveInterval && !isPropNoBrick) {
                _groundProbe.stands = false;
                PaveStep(onPaved);
            }
            break;
        case PlayState::JUMP:
            if (onRoad || onPaved) {
                _groundProbe.stands = false;
                const Vec3 p = transform().Position();
                engine::Log::Info(engine::Cat("跳完了，在路上或者砖块上:(", p.x, ", ", p.y, ", ", p.z, ")"));
                playState = PlayState::RUN;
                if (!isPropAccel)
                    if (Character* c = character.Get())
                        c->ShowAnimator(_bricks.empty() ? CharacterState::RUN_EMPTY : CharacterState::RUN_BRICK);
            }
            break;
        }
        _lastBrickPaveTime += dt;
        if (onRoad) _lastRoadPosition = transform().Position();
    }

    if (roleState != RoleState::END) {
        LevelEnd* end = mgr->levelEnd.Get();
        if (end && end->endPoint) {
            disEnd = glm::distance(end->endPoint->transform().Position(), transform().Position());
            if (disEnd <= kFinishReach) {
                _groundProbe.stands = false;
                RunToEndStand();
            }
        }
    }
    SwayStack(dt);
}

void Role::WithStackAtRest(const std::function<void()>& f) {
    if (Character* c = character.Get()) c->AtRestPose(f);
    else f();
}

void Role::SwayStack(float dt) {
    const Vec3 here = transform().Position();
    float speed = 0;
    if (_swayPositionKnown && dt > 0) {
        Vec3 step = here - _swayLastPosition;
        step.y = 0;
        speed = glm::length(step) / dt;
    }
    _swayLastPosition = here;
    _swayPositionKnown = true;
    if (_bricks.empty()) return;
    // Full sway at running speed; eases in and out over a few tenths of a second.
    const float target = std::clamp(speed / kSwayFullSpeed, 0.0f, 1.0f);
    _swayAmount += (target - _swayAmount) * std::min(1.0f, dt * kSwayFollowRate);
    // About one swing each way per stride (two steps), faster with the racer.
    _swayPhase = std::fmod(_swayPhase + dt * (2.0f + 2.0f * target) * glm::two_pi<float>() * 0.5f,
                           glm::two_pi<float>());
    Character* c = character.Get();
    const engine::Transform* basket = c && c->Basket ? &c->Basket->transform() : nullptr;
    const int w = c ? std::max(1, c->BasketWidth) : 1;
    const int h = c ? std::max(1, c->BasketHeight) : 1;
    const float a = _swayAmount;
    // Every brick of a layer sways alike: the pose is worked out once per layer.
    int poseLayer = -1;
    Vec3 offset(0);
    engine::Quat tilt(1, 0, 0, 0);
    // A brick's look is its only one (the brick's template has none), so the look kept with it
    // is the one a lookup would find; it is gone exactly when the brick is.
    for (std::size_t i = 0; i < _bricks.size(); ++i) {
        BrickLook* look = basket ? _bricks[i].look.Get() : nullptr;
        if (!look) continue;
        const int layerIndex = std::min(int(i) / (w * h), kSwayTopLayer);
        if (layerIndex != poseLayer) {
            poseLayer = layerIndex;
            // Higher layers lag behind and swing further, so the stack bends like a tower.
            const float layer = float(layerIndex);
            const float wave = std::sin(_swayPhase - layer * 0.12f);
            const float bounce = std::sin(2.0f * _swayPhase - layer * 0.2f);
            const float reach = 0.035f * layer + 0.0018f * layer * layer; // in brick sizes
            offset = Vec3(wave * a * reach, bounce * a * 0.004f * layer, -std::abs(wave) * a * 0.3f * reach);
            tilt = BrickLook::TiltAboutZ(-wave * a * std::sqrt(layer));
        }
        // A look holding the pose would be left as it is, in the basket or not: its brick
        // need not be read.
        if (look->Holds(offset, tilt) || look->transform().Parent() != basket) continue;
        look->Sway(offset, tilt);
    }
}

void Role::PaveStep(bool onPaved) {
    if (_bricks.empty()) {
        engine::Log::Warning("没有砖块，需要跳起");
        playState = PlayState::JUMP;
        if (Character* c = character.Get()) c->ShowAnimator(CharacterState::JUMP);
        if (engine::Rigidbody* body = Body()) body->AddForce(Vec3(0, jumpForce, 0));
        return;
    }
    if (onPaved) {
        _lastBrickPaveTime = 0;
        return;
    }
    LayTopBrick();
    _lastBrickPaveTime = 0;
}

void Role::LayTopBrick() {
    engine::Handle<engine::GameObject> top = _bricks.back();
    _bricks.pop_back();
    if (engine::GameObject* brick = top.Get()) {
        Detach(*brick);
        brick->transform().SetLocalScale(Vec3(1.0f));
        const Vec3 p = transform().Position();
        brick->transform().SetPosition(Vec3(p.x, 0.0f, p.z));
        brick->transform().SetRotation(transform().Rotation());
        if (auto* box = brick->GetComponent<engine::BoxCollider>()) box->SetEnabled(true);
        if (auto* look = brick->GetComponent<BrickLook>()) look->Pop();
        ++raceStats.bricksLaid;
    }
    if (IsThePlayer()) {
        SdkInterface::Vibrate();
        AudioMgr::PlayEffect(AudioConst::AudioGetBrick);
    }
}

void Role::AddBrick() {
    int count = 1;
    if (isPropAddBrick && engine::Random::Shared().Value() < kBrickBuffDoubleChance) {
        count = 2;
        engine::Log::Info("道具额外添加了一个砖块");
    }
    Character* c = character.Get();
    for (int i = 0; i < count; ++i) {
        ++score;
        engine::Transform* basket = c && c->Basket ? &c->Basket->transform() : &transform();
        engine::GameObject* brick = World().Instantiate("model/PaveBrick", basket);
        if (!brick) continue;
        if (auto* renderer = brick->GetComponentInChildren<engine::MeshRenderer>(true))
            if (brickIndex >= 0 && brickIndex < int(blockMats.size())) renderer->material = blockMats[brickIndex];
        if (auto* box = brick->GetComponent<engine::BoxCollider>()) box->SetEnabled(false);
        auto* look = brick->AddComponent<BrickLook>();
        PlaceInBasket(*brick, int(_bricks.size()));
        _bricks.emplace_back(brick, look);
    }
    if (!isPropNoBrick && c) c->ShowAnimator(CharacterState::RUN_BRICK);
}

void Role::PlaceInBasket(engine::GameObject& brick, int n) {
    Character* c = character.Get();
    const int w = c ? std::max(1, c->BasketWidth) : 1;
    const int h = c ? std::max(1, c->BasketHeight) : 1;
    const int layer = n / (w * h), k = n % (w * h), row = k / w, column = k % w;
    brick.transform().SetLocalPosition(
        Vec3(float(1 - w) * kBasketColumnPitch * 0.5f + float(column) * kBasketColumnPitch,
             float(layer) * kBasketLayerHeight, float(row) * kBasketRowPitch + kBasketFirstRow));
    brick.transform().SetLocalRotation(engine::Quat(1, 0, 0, 0));
    brick.transform().SetLocalScale(Vec3(kCarriedBrickScale));
}

std::uint32_t Role::GroundMaskOf(GroundType type) {
    if (!_groundMasksReady) {
        for (GroundType t : {GroundType::Road, GroundType::PaveBrick, GroundType::ShortCut})
            _groundMasks[std::size_t(t)] = GroundMask(t);
        _groundMasksReady = true;
    }
    return _groundMasks[std::size_t(type)];
}

std::uint32_t Role::GroundLayersAt(const Vec3& p, std::uint32_t mask, std::vector<engine::Collider*>* found) {
    auto* physics = World().GetSystem<engine::PhysicsWorld>();
    if (!physics) return 0;
    const Vec3 up = transform().Up();
    const float height = _capsuleCollider ? _capsuleCollider->height() : kGroundProbeHeightWithoutCapsule;
    const Vec3 a = p + up * _capsuleRadius - up * _overLapCapsuleOffset;
    const Vec3 b = p + up * height - up * _capsuleRadius;
    if (!found) return physics->OverlapCapsuleLayers(a, b, _capsuleRadius, mask);
    physics->OverlapCapsule(a, b, _capsuleRadius, *found, mask);
    return found->empty() ? 0 : mask;
}

bool Role::GroundProbed(GroundType groundType, std::uint32_t& layers) {
    const std::uint32_t mask = GroundMaskOf(groundType);
    if (!_groundProbe.stands || (_groundProbe.mask & mask) != mask || transform().Version() != _groundProbe.version)
        return false;
    // Every collider sits on one layer, so the layers found among more are those of this mask
    // and some others.
    layers = _groundProbe.layers & mask;
    return true;
}

bool Role::IsOnGround(const Vec3& p, float raidus, GroundType groundType, std::vector<engine::GameObject*>* onObjects) {
    if (!World().GetSystem<engine::PhysicsWorld>()) return false;
    const std::uint32_t mask = GroundMaskOf(groundType);
    if (mask == 0) return false;
    Vec3 samples[4];
    int sampleCount = 1;
    samples[0] = p;
    if (std::abs(raidus) >= engine::kFloatEpsilon) {
        samples[0] = Vec3(p.x, p.y, p.z + raidus);
        samples[1] = Vec3(p.x + raidus, p.y, p.z);
        samples[2] = Vec3(p.x, p.y, p.z - raidus);
        samples[3] = Vec3(p.x - raidus, p.y, p.z);
        sampleCount = 4;
    }
    const char* tag = GroundTag(groundType);
    bool any = false;
    for (int i = 0; i < sampleCount; ++i) {
        if (!onObjects) {
            any |= GroundLayersAt(samples[i], mask) != 0;
            continue;
        }
        any |= GroundLayersAt(samples[i], mask, &_groundHits) != 0;
        for (engine::Collider* collider : _groundHits)
            if (collider->gameObject().CompareTag(tag)) onObjects->push_back(&collider->gameObject());
    }
    return any;
}

void Role::SetSpeed(float speed) {
    GameMgr* mgr = GameMgr::Instance.Get();
    if (auto* agent = navMeshAgent.Get()) agent->speed = (mgr ? mgr->roleVelocity : kDefaultRunSpeed) * speed;
    if (Character* c = character.Get())
        if (auto* animator = c->animator.Get()) animator->speed = speed;
}

// --- Skins ---

void Role::ShowSkin(int skin) {
    if (skin < 0 || skin >= GameConst::SkinTotalCount) {
        engine::Log::Error(engine::Cat("ShowSkin Error Skin:", skin));
        return;
    }
    if (Character* old = character.Get()) World().Destroy(&old->gameObject());
    engine::GameObject* model = World().Instantiate("character/" + GameConst::SkinNames[skin], &transform());
    if (!model) return;
    model->transform().SetLocalEulerAngles(Vec3(0, 180, 0));
    model->transform().SetLocalPosition(Vec3(0));
    character = model->GetComponent<Character>();
    if (Character* c = character.Get()) {
        c->ShowAnimator(CharacterState::RUN_EMPTY);
        c->role = this;
    }
}
