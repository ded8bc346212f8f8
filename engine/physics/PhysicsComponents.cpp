/*
 * Describes each physics component to the registry as a name plus named accessors. Collider types
 * first get the shared fields from one helper and then chain their own, while Rigidbody lists all
 * of its fields itself. Values set through a property go through the component's setter, and for
 * colliders that is what tells the physics world to look again.
 */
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
    return b.Property("isTrigger", &Collider::isTrigger, &Collider::SetTrigger)
        .Property("center", &Collider::center, &Collider::SetCenter);
}

} // namespace

void RegisterPhysicsComponents(ComponentRegistry& registry) {
    // The builder needs a name because ColliderFields takes it by non-const reference, which a
    // temporary cannot bind to.
    auto box = registry.Add<BoxCollider>("BoxCollider");
    ColliderFields(box).Property("size", &BoxCollider::size, &BoxCollider::SetSize);
    auto sphere = registry.Add<SphereCollider>("SphereCollider");
    ColliderFields(sphere).Property("radius", &SphereCollider::radius, &SphereCollider::SetRadius);
    auto capsule = registry.Add<CapsuleCollider>("CapsuleCollider");
    ColliderFields(capsule)
        .Property("radius", &CapsuleCollider::radius, &CapsuleCollider::SetRadius)
        .Property("height", &CapsuleCollider::height, &CapsuleCollider::SetHeight)
        .Property("direction", &CapsuleCollider::direction, &CapsuleCollider::SetDirection);
    auto mesh = registry.Add<MeshCollider>("MeshCollider");
    // `convex` is a plain public member with no setter, so it is bound directly and a change to it
    // notifies nobody; `points` goes through SetPoints, which also raises the points version.
    ColliderFields(mesh)
        .Field("convex", &MeshCollider::convex)
        .Property("points", &MeshCollider::Points, &MeshCollider::SetPoints);
    registry.Add<Rigidbody>("Rigidbody")
        .Property("mass", &Rigidbody::mass, &Rigidbody::SetMass)
        .Property("drag", &Rigidbody::drag, &Rigidbody::SetDrag)
        .Property("angularDrag", &Rigidbody::angularDrag, &Rigidbody::SetAngularDrag)
        .Property("useGravity", &Rigidbody::useGravity, &Rigidbody::SetUseGravity)
        .Property("isKinematic", &Rigidbody::isKinematic, &Rigidbody::SetKinematic)
        .Property("constraints", &Rigidbody::constraints, &Rigidbody::SetConstraints)
        .Property("freezeRotation", &Rigidbody::freezeRotation, &Rigidbody::SetFreezeRotation);
}

} // namespace engine
