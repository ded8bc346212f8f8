#pragma once
// What OnCollisionEnter receives: the collision as seen from the receiving object.
#include <vector>

#include "engine/base/MathTypes.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;
class Transform;

struct ContactPoint {
    Vec3 point{0.0f};
    // Points from the other collider toward this one.
    Vec3 normal{0.0f};
    // Negative while the shapes overlap.
    float separation = 0.0f;
    Collider* thisCollider = nullptr;
    Collider* otherCollider = nullptr;
};

struct Collision {
    Collider* collider = nullptr;   // the other collider
    Rigidbody* rigidbody = nullptr; // the rigid body the other collider moves with, if any
    // This side's velocity minus the other's, just before the step that made the contact.
    Vec3 relativeVelocity{0.0f};
    std::vector<ContactPoint> contacts;

    GameObject& gameObject() const;
    Transform& transform() const;
};

} // namespace engine
