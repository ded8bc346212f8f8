#include "game/racers/Role.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/Animator.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/base/Text.h"
#include "engine/fx/ParticleEffect.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/Layers.h"
#include "engine/scene/World.h"
#include "game/core/GameConst.h"
#include "game/core/GameSaveData.h"
#include "game/core/SaveMoment.h"
#include "game/race/CameraMgr.h"
#include "game/race/GameMgr.h"
#include "game/race/LevelEnd.h"
#include "game/race/ScoreEnd.h"
#include "game/level/BrickMaker.h"
#include "game/racers/BrickLook.h"
#include "game/racers/Character.h"
#include "game/racers/LevelProps.h"
#include "game/racers/Player.h"
#include "game/screens/BalanceUI.h"
#include "game/screens/GameUI.h"
#include "game/screens/UIMgr.h"
#include "game/services/AudioConst.h"
#include "game/services/AudioMgr.h"
#include "game/services/SdkInterface.h"

using engine::Vec3;
using GameSaveData::PlayerSaver;

namespace {

engine::World& World() { return *engine::World::Current(); }
float DeltaTime() { return World().Clock().deltaTime; }

void PlayEffect(engine::ParticleEffect* fx, bool play) {
    if (!fx) return;
    if (play) fx->Play();
    else fx->Stop();
}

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

// Takes a brick off a racer's back: it becomes a root object again, its visual at rest.
void Detach(engine::GameObject& brick) {
    if (auto* look = brick.GetComponent<BrickLook>()) look->Rest();
    brick.transform().SetParent(nullptr, true);
}

// A one-shot effect (a template under fx/) played at a place in the world.
void PlayEffectAt(const std::string& path, const Vec3& at) {
    engine::GameObject* object = World().Instantiate(path);
    if (!object) return;
    object->transform().SetPosition(at);
    if (auto* fx = object->GetComponent<engine::ParticleEffect>()) fx->Play();
}

} // namespace

bool Role::IsThePlayer() const {
    GameMgr* mgr = GameMgr::Instance.Get();
    return mgr && mgr->IsPlayer(this);
}

engine::Rigidbody* Role::Body() const { return gameObject().GetComponent<engine::Rigidbody>(); }

void Role::RoleStart() {
    isAlive = true;
    if (Character* c = character.Get()) c->role = this;
    _capsuleCollider = gameObject().GetComponent<engine::CapsuleCollider>();
    _overLapCapsuleOffset = 0.2f;
    _capsuleRadius = _capsuleCollider ? 0.9f * _capsuleCollider->radius() : 0.45f;
    _groundMasksReady = false; // the layer table is read again
}

void Role::RoleUpdate() {
    GameMgr* mgr = GameMgr::Instance.Get();
    if (!mgr) return;
    const float dt = DeltaTime();
    if (mgr->gameState == GameState::Play) {
        // Both tests in one query: they differ only in the layers they count.
        const std::uint32_t road = GroundMaskOf(GroundType::Road), paved = GroundMaskOf(GroundType::PaveBrick);
        const std::uint32_t under = (road | paved) ? GroundLayersAt(transform().Position(), road | paved) : 0;
        const bool onRoad = (under & road) != 0;
        const bool onPaved = (under & paved) != 0;
        isOnRoad = onRoad;
        isOnPaveBrick = onPaved;

        if (isPropAccel) {
            accelTime += dt;
            if (accelTime > accelTotalTime) {
                isPropAccel = false;
                accelTime = accelTotalTime = 0;
                accelFactor = 1;
                PlayEffect(particleFlame.Get(), false);
            }
        }
        if (isPropNoBrick) {
            noBrickTime += dt;
            if (noBrickTime > noBrickTotalTime) {
                isPropNoBrick = false;
                noBrickTime = noBrickTotalTime = 0;
                if (engine::Rigidbody* body = Body()) body->SetUseGravity(true);
                if (Character* c = character.Get()) c->ShowAnimator(CharacterState::CLOUD_DOWN);
            }
        }
        if (isPropAddBrick) {
            addBrickTime += dt;
            if (addBrickTime > addBrickTotalTime) {
                isPropAddBrick = false;
                addBrickTime = addBrickTotalTime = 0;
                PlayEffect(particleAddBrick.Get(), false);
            }
        }
        if (_forbidHurt) {
            _forbidHurtTimeCount += dt;
            if (_forbidHurtTimeCount > 0.5f) {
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
            } else if (_lastBrickPaveTime > 0.08f && !isPropNoBrick) {
                PaveStep(onPaved);
            }
            break;
        case PlayState::JUMP:
            if (onRoad || onPaved) {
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
            if (disEnd <= 1.0f) RunToEndStand();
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
    const float target = std::clamp(speed / 10.0f, 0.0f, 1.0f);
    _swayAmount += (target - _swayAmount) * std::min(1.0f, dt * 5.0f);
    // About one swing each way per stride (two steps), faster with the racer.
    _swayPhase = std::fmod(_swayPhase + dt * (2.0f + 2.0f * target) * glm::two_pi<float>() * 0.5f,
                           glm::two_pi<float>());
    Character* c = character.Get();
    const engine::Transform* basket = c && c->Basket ? &c->Basket->transform() : nullptr;
    const int w = c ? std::max(1, c->BasketWidth) : 1;
    const int h = c ? std::max(1, c->BasketHeight) : 1;
    const float a = _swayAmount;
    for (std::size_t i = 0; i < _bricks.size(); ++i) {
        engine::GameObject* brick = _bricks[i].Get();
        if (!brick || !basket || brick->transform().Parent() != basket) continue;
        auto* look = brick->GetComponent<BrickLook>();
        if (!look) continue;
        // Higher layers lag behind and swing further, so the stack bends like a tower.
        const float layer = float(std::min(int(i) / (w * h), 30));
        const float wave = std::sin(_swayPhase - layer * 0.12f);
        const float bounce = std::sin(2.0f * _swayPhase - layer * 0.2f);
        const float reach = 0.035f * layer + 0.0018f * layer * layer; // in brick sizes
        const Vec3 offset(wave * a * reach, bounce * a * 0.004f * layer, -std::abs(wave) * a * 0.3f * reach);
        const engine::Quat tilt = engine::QuatFromEuler(Vec3(0, 0, -wave * a * std::sqrt(layer)));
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
    if (isPropAddBrick && engine::Random::Shared().Value() < 0.5f) {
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
        brick->AddComponent<BrickLook>();
        PlaceInBasket(*brick, int(_bricks.size()));
        _bricks.emplace_back(brick);
    }
    if (!isPropNoBrick && c) c->ShowAnimator(CharacterState::RUN_BRICK);
}

void Role::PlaceInBasket(engine::GameObject& brick, int n) {
    Character* c = character.Get();
    const int w = c ? std::max(1, c->BasketWidth) : 1;
    const int h = c ? std::max(1, c->BasketHeight) : 1;
    const int layer = n / (w * h), k = n % (w * h), row = k / w, column = k % w;
    brick.transform().SetLocalPosition(
        Vec3(float(1 - w) * 0.3f * 0.5f + float(column) * 0.3f, float(layer) * 0.08f, float(row) * 0.25f - 0.1f));
    brick.transform().SetLocalRotation(engine::Quat(1, 0, 0, 0));
    brick.transform().SetLocalScale(Vec3(0.5f));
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
    const float height = _capsuleCollider ? _capsuleCollider->height() : 2.0f;
    const Vec3 a = p + up * _capsuleRadius - up * _overLapCapsuleOffset;
    const Vec3 b = p + up * height - up * _capsuleRadius;
    if (!found) return physics->OverlapCapsuleLayers(a, b, _capsuleRadius, mask);
    physics->OverlapCapsule(a, b, _capsuleRadius, *found, mask);
    return found->empty() ? 0 : mask;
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
    if (auto* agent = navMeshAgent.Get()) agent->speed = (mgr ? mgr->roleVelocity : 10.0f) * speed;
    if (Character* c = character.Get())
        if (auto* animator = c->animator.Get()) animator->speed = speed;
}

// --- Encounters ---

void Role::OnTriggerEnter(engine::Collider& other) { HandleTriggerEnter(other); }

void Role::HandleTriggerEnter(engine::Collider& other) {
    engine::GameObject& volume = other.gameObject();
    const std::string& tag = volume.Tag();
    if (tag == "Brick") {
        engine::Transform* parent = volume.transform().Parent();
        BrickMaker* maker = parent ? parent->gameObject().GetComponent<BrickMaker>() : nullptr;
        if (!maker) engine::Log::Error("BrickMaker is NULL");
        else maker->CollBrick(&volume);
        AddBrick();
        if (IsThePlayer()) {
            SdkInterface::Vibrate();
            if (GameUI* hud = UIMgr::FindScreen<GameUI>("GameUI")) hud->ShowScore();
            AudioMgr::PlayEffect(AudioConst::AudioGetBrick);
        }
    } else if (tag == "PortalDoor") {
        engine::Transform* parent = volume.transform().Parent();
        if (PortalDoor* portal = parent ? parent->gameObject().GetComponent<PortalDoor>() : nullptr) {
            if (portal->exit) ++raceStats.portalsUsed;
            OnTransmit(*portal);
        }
    } else if (tag == "PropCloud") {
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
        if (player && roleState == RoleState::END) return;
        const Vec3 p = transform().Position();
        PlayEffectAt("fx/Splash", Vec3(p.x, std::max(p.y, 0.0f), p.z));
        if (roleState == RoleState::END_SPRINT && player) {
            GamePlayerEnd();
        } else {
            raceStats.fellInWater = true;
            OnDie();
        }
    } else if (tag == "EndScore") {
        if (!IsThePlayer()) return;
        ScoreEnd* platform = volume.GetComponent<ScoreEnd>();
        GameMgr* mgr = GameMgr::Instance.Get();
        Player* self = static_cast<Player*>(this);
        if (!platform || !mgr || !mgr->levelEnd) return;
        self->scoreEndIndex = std::max(self->scoreEndIndex, platform->factorIndex);
        if (self->scoreEndIndex + 1 >= int(mgr->levelEnd->scoreEnds.size())) GamePlayerEnd();
    }
}

void Role::OnCollisionEnter(const engine::Collision& collision) {
    if (collision.collider && collision.collider->gameObject().CompareTag("PropBall")) TriggerHurt();
}

void Role::UseProp(int propId, float duration, float param) {
    if (propId == GameConst::PropCloud) {
        if (isPropNoBrick) {
            noBrickTotalTime += duration;
        } else {
            noBrickTime = 0;
            isPropNoBrick = true;
            noBrickTotalTime = duration;
        }
        if (engine::Rigidbody* body = Body()) body->SetUseGravity(false);
        if (Character* c = character.Get()) {
            const CharacterState s = c->GetAnimatorState();
            if (s != CharacterState::CLOUD_UP && s != CharacterState::CLOUD_STAND)
                c->ShowAnimator(CharacterState::CLOUD_UP);
        }
    } else if (propId == GameConst::PropShoes) {
        if (isPropAccel) {
            accelTotalTime += duration;
            accelFactor = std::max(accelFactor, param);
        } else {
            accelTime = 0;
            isPropAccel = true;
            accelTotalTime = duration;
            accelFactor = param;
        }
        PlayEffect(particleFlame.Get(), true);
    } else if (propId == GameConst::PropBrickBuff) {
        if (isPropAddBrick) {
            addBrickTotalTime += duration;
        } else {
            addBrickTime = 0;
            isPropAddBrick = true;
            addBrickTotalTime = duration;
        }
        PlayEffect(particleAddBrick.Get(), true);
    }
}

void Role::TriggerHurt() {
    if (_forbidHurt) return;
    _forbidBack = true;
    _forbidBackTimeCount = 0;
    _forbidHurt = true;
    _forbidHurtTimeCount = 0;
    const int n = int(_bricks.size());
    if (n >= 1) WithStackAtRest([&] {
        const int d = std::min(n, std::max(5, int(std::ceil(0.3 * n))));
        for (int i = 0; i < d; ++i) {
            engine::Handle<engine::GameObject> top = _bricks.back();
            _bricks.pop_back();
            engine::GameObject* brick = top.Get();
            if (!brick) continue;
            brick->AddComponent<engine::MeshCollider>();
            Detach(*brick);
            brick->SetTag("DiscardBrick");
            auto* body = brick->AddComponent<engine::Rigidbody>();
            auto& rng = engine::Random::Shared();
            const float r1 = rng.Value(), r2 = rng.Value(), r3 = rng.Value();
            body->AddForce(Vec3(50 * r1, 10 * r2, 50 * r3));
        }
    });
    if (IsThePlayer()) {
        SdkInterface::Vibrate();
        AudioMgr::PlayEffect(AudioConst::AudioForbid);
    }
}

// --- Finish ---

void Role::RunToEndStand() {
    if (roleState == RoleState::END || roleState == RoleState::END_SPRINT) return;
    GameMgr* mgr = GameMgr::Instance.Get();
    LevelEnd* end = mgr ? mgr->levelEnd.Get() : nullptr;
    if (!end) return;
    const SaveMoment saving; // the player's coins and level are saved in one commit
    rank = end->AddRankRole(this);
    engine::Log::Info(engine::Cat("Role 结束 Rank:", rank));
    raceStats.finishSeconds = mgr->RaceSeconds();
    const bool player = IsThePlayer();
    mgr->AddRank(rank, roleName, player);
    if (player && rank == 1) {
        roleState = RoleState::END_SPRINT;
    } else {
        roleState = RoleState::END;
        PlayEffect(particleFlame.Get(), false);
        PlayEffect(particleAddBrick.Get(), false);
        if (Character* c = character.Get(); c && c->GetAnimatorState() == CharacterState::CLOUD_STAND)
            c->ShowAnimator(CharacterState::CLOUD_DOWN);
        engine::GameObject* stand =
            rank >= 1 && rank <= int(end->stands.size()) ? end->stands[rank - 1].Get() : nullptr;
        if (!stand) {
            // More finishers than stands: this racer celebrates where it stands.
            engine::Log::Warning(engine::Cat("LevelEnd: no podium stand for place ", rank));
        } else {
            const float speed = navMeshAgent ? navMeshAgent->speed : 0.0f;
            const float distance = glm::distance(transform().Position(), stand->transform().Position());
            const float t = speed > 0 ? distance / speed : 0.0f;
            engine::Handle<engine::GameObject> standHandle = stand;
            World().Sequence().Move(&gameObject(), stand->transform().Position(), t);
            World().Sequence().Delay(t, this, [this, standHandle] { ArriveAtStand(standHandle); });
        }
    }
    if (player) {
        mgr->isWin = true;
        PlayerSaver::RaiseLevelId();
        if (end->endPoint) PlayEffectAt("fx/Confetti", end->endPoint->transform().Position() + Vec3(0, 3.0f, 0));
        if (rank == 1) {
            engine::Log::Info("玩家开始冲刺");
            end->ShowScorePoints();
        } else {
            BalanceUI::Open();
        }
    } else if (auto* agent = navMeshAgent.Get()) {
        agent->SetStopped(true);
    }
}

void Role::ArriveAtStand(engine::Handle<engine::GameObject> standHandle) {
    if (engine::GameObject* stand = standHandle.Get())
        transform().SetRotation(engine::LookRotation(stand->transform().Forward()));
    if (Character* c = character.Get()) c->ShowAnimator(CharacterState::VICTORY);
    WithStackAtRest([&] {
        for (auto& handle : _bricks) {
            engine::GameObject* brick = handle.Get();
            if (!brick) continue;
            Detach(*brick);
            auto* body = brick->AddComponent<engine::Rigidbody>();
            body->AddForce(brick->transform().Forward() * 100.0f);
        }
    });
    PlayEffectAt("fx/Confetti", transform().Position() + Vec3(0, 2.5f, 0));
    if (BalanceUI* results = UIMgr::FindScreen<BalanceUI>("BalanceUI")) results->UpdateShowRank();
}

void Role::GamePlayerEnd() {
    if (roleState == RoleState::END) return;
    roleState = RoleState::END;
    GameMgr* mgr = GameMgr::Instance.Get();
    Player* player = mgr ? mgr->player.Get() : nullptr;
    LevelEnd* end = mgr ? mgr->levelEnd.Get() : nullptr;
    const int i = player ? player->scoreEndIndex : 0;
    engine::Log::Info(engine::Cat("冲刺调入水中了 ScoreEnd:", i));
    if (mgr && end && player && i >= 0 && i < int(end->scoreEnds.size()) && end->scoreEnds[i]) {
        const int bonus = mgr->GetCoinByRank(rank) * (i + 1);
        PlayerSaver::AddCoin(bonus);
        if (GameUI* hud = UIMgr::FindScreen<GameUI>("GameUI")) hud->UpdateCoin(bonus);
        ScoreEnd* platform = end->scoreEnds[i].Get();
        const Vec3 pp = platform->transform().Position();
        const Vec3 target(pp.x, 0.0f, pp.z);
        const float speed = navMeshAgent ? navMeshAgent->speed : 0.0f;
        const float t = speed > 0 ? glm::distance(transform().Position(), target) / (2 * speed) : 0.0f;
        World().Sequence().Move(&player->gameObject(), target, t);
        Vec3 facing = target - transform().Position();
        facing.y = 0;
        if (glm::length(facing) > 1e-6f) transform().SetRotation(engine::LookRotation(glm::normalize(facing)));
        engine::Handle<Player> hp = player;
        // The second, short move drops the racer to height 0 where it is; the sprint's
        // move above carries it on to the platform.
        const Vec3 now = player->transform().Position();
        World().Sequence().Move(&player->gameObject(), Vec3(now.x, 0.0f, now.z), 0.1f);
        World().Sequence().Delay(t + 0.1f, hp, [hp] {
            Player* p = hp.Get();
            if (!p) return;
            if (auto* body = p->gameObject().GetComponent<engine::Rigidbody>()) World().Destroy(body);
            if (Character* c = p->character.Get()) c->ShowAnimator(CharacterState::VICTORY);
            PlayEffectAt("fx/Confetti", p->transform().Position() + Vec3(0, 2.5f, 0));
            engine::Log::Info("胜利了");
        });
        if (auto* camera = World().ActiveScene().FindObjectOfType<CameraMgr>()) camera->MoveScoreEnd(platform, t);
    }
    BalanceUI::Open();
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
