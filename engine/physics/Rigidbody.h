#pragma once
// A rigid body: the solid colliders on the same object are its shape, and the physics moves
// the object's transform after every step. Code may also move the object by setting its
// position: the body is then teleported there, keeps the vertical part of its velocity and
// loses the horizontal part, so gravity and contacts settle its height (how racers run).
// A kinematic body does not react to forces or gravity; it follows its transform and
// pushes dynamic bodies out of its way.
#include <cstdint>

#include "engine/base/MathTypes.h"
#include "engine/scene/Component.h"

namespace engine {

class PhysicsWorld;
namespace detail {
struct BodyEntry;
}

enum class ForceMode {
    Force,          // newtons, acting over one physics step: dv = F * step / mass
    Acceleration,   // m/s^2 over one step, whatever the mass: dv = a * step
    Impulse,        // newton-seconds, at once: dv = I / mass
    VelocityChange, // m/s, at once, whatever the mass
};

// Axes the simulation may not move or turn the body along (world axes).
enum class RigidbodyConstraints : std::uint32_t {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = (1u << 1) | (1u << 2) | (1u << 3),
    FreezeRotation = (1u << 4) | (1u << 5) | (1u << 6),
    FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return RigidbodyConstraints(std::uint32_t(a) | std::uint32_t(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return RigidbodyConstraints(std::uint32_t(a) & std::uint32_t(b));
}
constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
    return RigidbodyConstraints(~std::uint32_t(a) & std::uint32_t(RigidbodyConstraints::FreezeAll));
}
constexpr bool Has(RigidbodyConstraints set, RigidbodyConstraints flags) {
    return (std::uint32_t(set) & std::uint32_t(flags)) == std::uint32_t(flags);
}

class Rigidbody : public Component {
public:
    // The setters tell the physics world, which takes the new values in at the next step.
    float mass() const { return _mass; }
    void SetMass(float mass) { Set(_mass, mass); }
    // Linear damping: the velocity shrinks by a factor 1 / (1 + drag * step) each step.
    float drag() const { return _drag; }
    void SetDrag(float drag) { Set(_drag, drag); }
    float angularDrag() const { return _angularDrag; }
    void SetAngularDrag(float drag) { Set(_angularDrag, drag); }
    bool useGravity() const { return _useGravity; }
    void SetUseGravity(bool use) { Set(_useGravity, use); }
    bool isKinematic() const { return _isKinematic; }
    void SetKinematic(bool kinematic) { Set(_isKinematic, kinematic); }
    RigidbodyConstraints constraints() const { return _constraints; }
    void SetConstraints(RigidbodyConstraints constraints) { Set(_constraints, constraints); }

    bool freezeRotation() const { return Has(_constraints, RigidbodyConstraints::FreezeRotation); }
    void SetFreezeRotation(bool freeze) {
        SetConstraints(freeze ? _constraints | RigidbodyConstraints::FreezeRotation
                              : _constraints & ~RigidbodyConstraints::FreezeRotation);
    }

    Vec3 Velocity() const;
    void SetVelocity(const Vec3& velocity);
    // Takes effect at the next physics step (see ForceMode); forces add up until then.
    void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
    bool IsSleeping() const;
    void WakeUp();

    void OnEnable() override;
    void OnDisable() override;
    ~Rigidbody() override;

private:
    friend class PhysicsWorld;

    template <class T>
    void Set(T& field, const T& value) {
        field = value;
        FieldChanged();
    }
    void FieldChanged();

    float _mass = 1.0f;
    float _drag = 0.0f;
    float _angularDrag = 0.05f;
    bool _useGravity = true;
    bool _isKinematic = false;
    RigidbodyConstraints _constraints = RigidbodyConstraints::None;
    PhysicsWorld* _physics = nullptr;
    detail::BodyEntry* _entry = nullptr;
    Vec3 _velocity{0.0f};     // used until the body is in the simulation
    Vec3 _force{0.0f};        // pending, in newtons
    Vec3 _impulse{0.0f};      // pending, in newton-seconds
    Vec3 _acceleration{0.0f}; // pending, m/s^2
    Vec3 _velocityChange{0.0f};
    bool _hasPending = false;
};

} // namespace engine
