#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// A capsule along one local axis (0 = x, 1 = y, 2 = z). `height` is the whole length, caps
// included; below 2 x radius the capsule is a ball. The radius scales with the larger of
// the two other axes of the object's scale, the height with the capsule's own axis.
class CapsuleCollider : public Collider {
public:
    CapsuleCollider() : Collider(Shape::Capsule) {}
    float radius() const { return _radius; }
    void SetRadius(float radius) { Set(_radius, radius); }
    float height() const { return _height; }
    void SetHeight(float height) { Set(_height, height); }
    int direction() const { return _direction; }
    void SetDirection(int direction) { Set(_direction, direction); }

private:
    float _radius = 0.5f;
    float _height = 2.0f;
    int _direction = 1;
};

} // namespace engine
