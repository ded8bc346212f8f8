#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// A box of `size`, centred on `center`, aligned with the object's axes.
class BoxCollider : public Collider {
public:
    BoxCollider() : Collider(Shape::Box) {}
    Vec3 size{1.0f};
};

} // namespace engine
