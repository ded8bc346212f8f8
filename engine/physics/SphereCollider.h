#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// A ball; the radius scales with the largest axis of the object's scale.
class SphereCollider : public Collider {
public:
    SphereCollider() : Collider(Shape::Sphere) {}
    float radius = 0.5f;
};

} // namespace engine
