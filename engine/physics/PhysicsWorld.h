#pragma once
// The simulation: one Bullet world for the open scene. The application creates one and adds
// it to the World (World::AddSystem); game code reaches it with World::GetSystem<PhysicsWorld>()
// or PhysicsWorld::Current(). Colliders and rigid bodies join it when their components are
// enabled and leave when disabled or destroyed; a scene switch takes the old scene's out.
//
// Each frame the world's physics step runs fixed steps of `fixedDeltaTime` (several when the
// frame was longer, at most `maxSubSteps`; the rest of a very long frame is dropped). Every
// step:
//   1. picks up what code changed: objects moved (teleports), new and removed colliders and
//      bodies, changed fields and layers, velocities and forces (setters and transforms say
//      what changed, so this looks at those alone, not at everything it knows);
//   2. steps Bullet;
//   3. writes the dynamic bodies' poses back to their transforms;
//   4. compares the overlapping (trigger, other) pairs and the touching solid pairs with those
//      of the step before and calls, on the main thread, OnTriggerExit, OnTriggerEnter and
//      OnCollisionEnter on every running component of both objects (and of the object whose
//      rigid body a collider moves with, when that is an ancestor).
// Callbacks may create, destroy, enable and disable colliders and bodies freely: changes made
// during the callbacks reach Bullet after the last callback of the step.
//
// A pair ends without OnTriggerExit when one of its colliders leaves the simulation (disabled,
// destroyed, its object deactivated or unloaded); an object being destroyed gets no further
// callbacks, and no callback names a collider that is gone. So a volume that a callback
// destroys (a picked-up brick) never reports an exit, and two racers touching it in the same
// step do not both get it.
//
// Queries see the current state: colliders enabled since the last step (outside callbacks),
// bodies and the colliders moving with them wherever code put them, static colliders that
// code has moved within the last second; they see triggers and test exact shapes. A static
// collider that had been still for longer is seen at its new place after the next step, or
// at once after SyncTransforms() (level geometry hardly ever moves, and not looking at all
// of it on each of hundreds of queries a frame keeps them cheap). Transforms tell the world
// when code moves them, so a query brings up to date only what moved since the last one.
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/scene/Layers.h"
#include "engine/scene/WorldSystem.h"

namespace engine {

class Collider;
class Rigidbody;
class World;

inline constexpr std::uint32_t kAllLayers = 0xFFFFFFFFu;

struct RaycastHit {
    Collider* collider = nullptr;
    Vec3 point{0.0f};
    Vec3 normal{0.0f};
    float distance = 0.0f;
};

class PhysicsWorld : public WorldSystem {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The physics of the running world (World::Current()), or nullptr.
    static PhysicsWorld* Current();

    float fixedDeltaTime = 1.0f / 60.0f;
    int maxSubSteps = 4;

    Vec3 Gravity() const { return _gravity; }
    void SetGravity(const Vec3& gravity);

    // The layer collision matrix, Layers::kCount by Layers::kCount; every pair collides until
    // told otherwise. Applies to contacts and triggers alike, not to queries (they take their
    // own mask). A layer outside the range is refused with an error.
    void SetLayerCollision(int layerA, int layerB, bool collide);
    bool GetLayerCollision(int layerA, int layerB) const;

    // Colliders whose object's layer is in `layerMask` and whose shape overlaps the capsule
    // with segment point0-point1 and the radius; each collider once.
    std::vector<Collider*> OverlapCapsule(const Vec3& point0, const Vec3& point1, float radius,
                                          std::uint32_t layerMask = kAllLayers, bool hitTriggers = true);
    // The same into `found` (cleared first), which keeps its storage from call to call.
    void OverlapCapsule(const Vec3& point0, const Vec3& point1, float radius, std::vector<Collider*>& found,
                        std::uint32_t layerMask = kAllLayers, bool hitTriggers = true);
    // The layers of the colliders OverlapCapsule would find (bit i: some collider on layer i).
    // One call with the union of several masks answers each of them: AND the result with it.
    std::uint32_t OverlapCapsuleLayers(const Vec3& point0, const Vec3& point1, float radius,
                                       std::uint32_t layerMask = kAllLayers, bool hitTriggers = true);
    std::vector<Collider*> OverlapSphere(const Vec3& center, float radius, std::uint32_t layerMask = kAllLayers,
                                         bool hitTriggers = true);
    // The nearest collider along the ray within maxDistance.
    std::optional<RaycastHit> Raycast(const Vec3& origin, const Vec3& direction,
                                      float maxDistance = std::numeric_limits<float>::infinity(),
                                      std::uint32_t layerMask = kAllLayers, bool hitTriggers = true);

    // Takes in every change made by code now, as a step would, without stepping.
    void SyncTransforms();

    // Advances the simulation by deltaTime (the world's physics step calls this).
    void Simulate(float deltaTime);

    // Colliders and bodies currently in the simulation (for checks and benchmarks).
    std::size_t ColliderCount() const;
    std::size_t BodyCount() const;

    void OnPhysics(World& world, float deltaTime) override;
    void OnSceneActivating(World& world, Scene& scene) override;
    void OnSceneUnloading(World& world, Scene& scene) override;

    struct Impl;

private:
    friend class Collider;
    friend class Rigidbody;

    void Register(Collider& collider);
    void Unregister(Collider& collider);
    void Register(Rigidbody& body);
    void Unregister(Rigidbody& body);
    void FieldsChanged(Collider& collider);
    void FieldsChanged(Rigidbody& body);
    void AdoptScene(Scene& scene);
    Vec3 VelocityOf(const Rigidbody& body) const;
    void SetVelocityOf(Rigidbody& body, const Vec3& velocity);
    bool IsSleeping(const Rigidbody& body) const;
    void WakeUp(Rigidbody& body);

    std::unique_ptr<Impl> _impl;
    Vec3 _gravity{0.0f, -9.81f, 0.0f};
    std::array<std::uint32_t, Layers::kCount> _layerMasks; // bit j of [i]: layers i and j collide
    World* _world = nullptr;
    const Scene* _adopted = nullptr;
    double _accumulator = 0.0;
};

} // namespace engine
