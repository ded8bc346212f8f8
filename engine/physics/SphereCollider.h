#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// A ball; the radius scales with the largest axis of the object's scale.
class SphereCollider : public Collider {
public:
    SphereCollider() : Collider(Shape::Sphere) {}
    float radius() const { return _radius; }
    void SetRadius(float radius) { Set(_radius, radius); }

private:
    float _radius = 0.5f;
};

} // namespace engine
