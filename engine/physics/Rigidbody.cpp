/*
 * Passes a body's calls on to the physics world it is registered with; without one, velocity stays
 * in the component and forces add up.
 */
#include "engine/physics/Rigidbody.h"

#include "engine/physics/PhysicsWorld.h"

namespace engine {

Vec3 Rigidbody::Velocity() const { return _physics ? _physics->VelocityOf(*this) : _velocity; }

void Rigidbody::SetVelocity(const Vec3& velocity) {
    if (_physics) _physics->SetVelocityOf(*this, velocity);
    else _velocity = velocity;
}

void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
    // Separate sums, as the step scales each differently: at mass 2 and step 0.02, a Force of 100
    // adds 1 m/s, an Impulse of 100 adds 50.
    switch (mode) {
    case ForceMode::Force: _force += force; break;
    case ForceMode::Acceleration: _acceleration += force; break;
    case ForceMode::Impulse: _impulse += force; break;
    case ForceMode::VelocityChange: _velocityChange += force; break;
    }
    // The step skips the sums without this flag; a kinematic body's are cleared unused.
    _hasPending = true;
}

bool Rigidbody::IsSleeping() const { return _physics && _physics->IsSleeping(*this); }

void Rigidbody::WakeUp() {
    if (_physics) _physics->WakeUp(*this);
}

void Rigidbody::FieldChanged() {
    if (_physics) _physics->FieldsChanged(*this);
}

void Rigidbody::OnEnable() {
    if (!_physics)
        if (PhysicsWorld* physics = PhysicsWorld::Current()) physics->Register(*this);
}

void Rigidbody::OnDisable() {
    if (_physics) _physics->Unregister(*this);
}

Rigidbody::~Rigidbody() {
    // The world's entry keeps a raw pointer to this component.
    if (_physics) _physics->Unregister(*this);
}

} // namespace engine
