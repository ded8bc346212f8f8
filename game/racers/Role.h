#pragma once
// What every racer does on its own while a race is played: senses the ground, carries a
// brick stack, paves off the road, jumps when out of bricks, runs the prop timers, reacts to
// what it runs into, and hands over to the finish within one unit of the end point.
// Role.cpp holds the ground, the stack and the paving, RoleEncounters.cpp what it runs into,
// RoleFinish.cpp the finish.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/render/Material.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Handle.h"
#include "game/racers/RoleTypes.h"

namespace engine {
class Canvas;
class Text;
class NavAgent;
class ParticleEffect;
class CapsuleCollider;
class Collider;
class Rigidbody;
struct Collision;
} // namespace engine

class BrickLook;
class Character;
class PortalDoor;
class ScoreEnd;

// A brick on a racer's back: a handle to its object, with the look that sways it kept beside
// it so that the frame's sway need not look it up.
struct CarriedBrick : engine::Handle<engine::GameObject> {
    CarriedBrick(engine::GameObject* brick, BrickLook* look);
    engine::Handle<BrickLook> look;
};

class Role : public engine::Component {
public:
    bool isOnRoad = false;
    bool isOnPaveBrick = false;
    engine::Handle<engine::Canvas> nameCanvas;
    engine::Handle<engine::Text> nameTxt;
    engine::Handle<engine::NavAgent> navMeshAgent;
    engine::Handle<engine::ParticleEffect> particleFlame;
    engine::Handle<engine::GameObject> cloud;
    engine::Handle<engine::ParticleEffect> particleAddBrick;
    float jumpForce = 0;
    std::vector<engine::Material> blockMats;
    int brickIndex = 0;
    bool isPropAccel = false;
    float accelTime = 0;
    float accelTotalTime = 0;
    float accelFactor = 0;
    bool isPropNoBrick = false;
    float noBrickTime = 0;
    float noBrickTotalTime = 0;
    bool isPropAddBrick = false;
    float addBrickTime = 0;
    float addBrickTotalTime = 0;
    engine::Handle<Character> character;
    // From here to the end of raceStats: what the ranking and the race report read of every
    // racer on every frame, side by side.
    std::string roleName;
    RoleState roleState = RoleState::WAIT;
    PlayState playState = PlayState::RUN;
    float disEnd = 0;
    int score = 0;
    int rank = -1;
    bool isAlive = false;

    // What the race report tells about this racer.
    struct RaceStats {
        int bricksLaid = 0;
        bool fellInWater = false;
        double finishSeconds = -1; // race time at the finish; -1 while not finished
        int shortcutsTaken = 0;    // robots: shortcuts they set out on
        int portalsUsed = 0;
        int propsPicked = 0;       // shoes, clouds and brick buffs run into
    };
    RaceStats raceStats;

    void AddBrick();
    bool IsOnGround(const engine::Vec3& p, float raidus, GroundType groundType,
                    std::vector<engine::GameObject*>* onObjects = nullptr);
    void SetSpeed(float speed);
    std::vector<CarriedBrick>& GetBricks() { return _bricks; }
    void UseProp(int propId, float duration, float param = 0);
    void RunToEndStand();
    void GamePlayerEnd();
    void ShowSkin(int skin);

    // Engine hooks.
    void OnTriggerEnter(engine::Collider& other) override;
    void OnCollisionEnter(const engine::Collision& collision) override;

protected:
    // First-frame set-up and per-frame update shared by the player and the robots; each
    // calls these from its own.
    virtual void RoleStart();
    void RoleUpdate();
    void HandleTriggerEnter(engine::Collider& other);
    virtual void OnTransmit(PortalDoor& portalDoor) = 0;
    virtual void OnDie() = 0;
    // The racer entered a score platform of the end sprint; only the player's racer counts
    // them (the others never sprint).
    virtual void OnEnterScoreEnd(ScoreEnd& /*platform*/) {}
    // This frame's ground test in RoleUpdate, when it still stands for the racer's own
    // Update: true, with the layers of `groundType` it found in `layers`, when the test
    // covered that type and since then neither the racer has moved nor RoleUpdate has done
    // more than read the ground and set speeds (no brick laid, no timer run out, no prop
    // used, no finish): then no collider has moved or changed, and the same question asked
    // again would find the same. False: ask afresh.
    bool GroundProbed(GroundType groundType, std::uint32_t& layers);
    // Also covers `groundType` in RoleUpdate's ground test, for GroundProbed.
    void AlsoProbeGround(GroundType groundType) { _groundProbeAlso |= GroundMaskOf(groundType); }
    engine::Vec3 GetLastRoadPosition() const { return _lastRoadPosition; }
    bool IsThePlayer() const;
    engine::Rigidbody* Body() const;

    engine::Vec3 _lastRoadPosition{0.0f};

private:
    void TriggerHurt();
    void PaveStep(bool onPaved);
    void LayTopBrick();
    void ArriveAtStand(engine::Handle<engine::GameObject> stand);
    void PlaceInBasket(engine::GameObject& brick, int index);
    // Runs `f` with the character at its rest pose (bricks leaving the basket start there).
    void WithStackAtRest(const std::function<void()>& f);
    // Sways the visuals of the stacked bricks with the racer's stride; visual only.
    void SwayStack(float deltaTime);
    std::uint32_t GroundMaskOf(GroundType type);
    // The layers under the racer's capsule standing at `p`, among those of `mask`; with
    // `found`, also the colliders met.
    std::uint32_t GroundLayersAt(const engine::Vec3& p, std::uint32_t mask,
                                 std::vector<engine::Collider*>* found = nullptr);

    bool _forbidBack = false;
    float _forbidBackTimeCount = 0;
    bool _forbidHurt = false;
    float _forbidHurtTimeCount = 0;
    std::vector<CarriedBrick> _bricks;
    float _lastBrickPaveTime = 999999;
    engine::Handle<engine::CapsuleCollider> _capsuleCollider;
    float _capsuleRadius = 0;
    float _overLapCapsuleOffset = 0;
    std::array<std::uint32_t, 3> _groundMasks{}; // by GroundType, from the layer table at start
    bool _groundMasksReady = false;
    std::vector<engine::Collider*> _groundHits;
    // What RoleUpdate's ground test found (see GroundProbed).
    struct GroundProbe {
        bool stands = false;
        std::uint64_t version = 0; // the racer's transform version when tested
        std::uint32_t mask = 0, layers = 0;
    };
    GroundProbe _groundProbe;
    std::uint32_t _groundProbeAlso = 0;
    // The stack's sway: phase of the stride, how strongly it sways (follows the speed) and
    // where the racer was on the last frame.
    float _swayPhase = 0;
    float _swayAmount = 0;
    engine::Vec3 _swayLastPosition{0.0f};
    bool _swayPositionKnown = false;
};
