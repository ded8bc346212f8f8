#include "engine/physics/PhysicsComponents.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace engine {
namespace {

// The fields every collider shares; the member pointers name the base, the builder the type.
template <class T>
ComponentRegistry::Builder<T>& ColliderFields(ComponentRegistry::Builder<T>& b) {
    return b.Field("isTrigger", static_cast<bool T::*>(&Collider::isTrigger))
        .Field("center", static_cast<Vec3 T::*>(&Collider::center));
}

} // namespace

void RegisterPhysicsComponents(ComponentRegistry& registry) {
    auto box = registry.Add<BoxCollider>("BoxCollider");
    ColliderFields(box).Field("size", &BoxCollider::size);
    auto sphere = registry.Add<SphereCollider>("SphereCollider");
    ColliderFields(sphere).Field("radius", &SphereCollider::radius);
    auto capsule = registry.Add<CapsuleCollider>("CapsuleCollider");
    ColliderFields(capsule)
        .Field("radius", &CapsuleCollider::radius)
        .Field("height", &CapsuleCollider::height)
        .Field("direction", &CapsuleCollider::direction);
    auto mesh = registry.Add<MeshCollider>("MeshCollider");
    ColliderFields(mesh)
        .Field("convex", &MeshCollider::convex)
        .Property("points", &MeshCollider::Points, &MeshCollider::SetPoints);
    registry.Add<Rigidbody>("Rigidbody")
        .Field("mass", &Rigidbody::mass)
        .Field("drag", &Rigidbody::drag)
        .Field("angularDrag", &Rigidbody::angularDrag)
        .Field("useGravity", &Rigidbody::useGravity)
        .Field("isKinematic", &Rigidbody::isKinematic)
        .Field("constraints", &Rigidbody::constraints)
        .Property("freezeRotation", &Rigidbody::freezeRotation, &Rigidbody::SetFreezeRotation);
}

} // namespace engine
