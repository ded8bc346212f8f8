#pragma once
// Base of the collider components. A collider takes part in physics while it is enabled and
// its object is active; it then belongs to the rigid body on its own object, or, failing
// that, moves with the nearest ancestor's rigid body; with neither it is static (code may
// still move it, and the physics follows). Sizes scale with the transform's lossy scale.
//
// A trigger does not push anything; it reports entry and exit (Component::OnTriggerEnter,
// OnTriggerExit) to the components of both objects. Solid colliders report first contact
// (OnCollisionEnter) when at least one side has a non-kinematic rigid body.
//
// Field changes (sizes, isTrigger, the object's layer) reach the simulation at the next
// physics step; moving the object by code is seen at once, also by queries. The fields are
// set through setters, which tell the physics world, so a step looks only at what changed.
#include "engine/base/MathTypes.h"
#include "engine/physics/Bounds.h"
#include "engine/scene/Component.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;
namespace detail {
struct ColliderEntry;
}

class Collider : public Component {
public:
    enum class Shape { Box, Sphere, Capsule, ConvexMesh };

    bool isTrigger() const { return _isTrigger; }
    void SetTrigger(bool trigger);
    // Offset of the shape from the object's origin, in the object's local (scaled) frame.
    const Vec3& center() const { return _center; }
    void SetCenter(const Vec3& center);

    Shape ShapeType() const { return _shape; }
    // The rigid body this collider moves with (own object first, then ancestors), or nullptr.
    Rigidbody* attachedRigidbody() const;
    // World-space box around the shape at the object's current pose.
    Bounds bounds() const;
    // True while the physics world knows this collider.
    bool InSimulation() const { return _entry != nullptr; }

    void OnEnable() override;
    void OnDisable() override;
    ~Collider() override;

protected:
    explicit Collider(Shape shape) : _shape(shape) {}
    // Tells the physics world that a field its shape is built from changed.
    void FieldChanged();
    template <class T>
    void Set(T& field, const T& value) {
        field = value;
        FieldChanged();
    }

private:
    friend class PhysicsWorld;

    const Shape _shape;
    bool _isTrigger = false;
    Vec3 _center{0.0f};
    PhysicsWorld* _physics = nullptr;
    detail::ColliderEntry* _entry = nullptr;
};

} // namespace engine
