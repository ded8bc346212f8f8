#pragma once
#include "engine/physics/Collider.h"

namespace engine {

// A box of `size`, centred on `center`, aligned with the object's axes.
class BoxCollider : public Collider {
public:
    BoxCollider() : Collider(Shape::Box) {}
    const Vec3& size() const { return _size; }
    void SetSize(const Vec3& size) { Set(_size, size); }

private:
    Vec3 _size{1.0f};
};

} // namespace engine
