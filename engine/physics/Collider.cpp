/*
 * Works out where a collider's shape lies in world space and keeps the collider's link to the
 * physics world. Bounds are computed afresh from the transform and the shape's fields on each
 * call. A hull's points and its source mesh come from one shared search, so both refer to the same
 * mesh. `_physics` decides the rest: enabling registers only while it is null, and field changes,
 * disabling and destruction reach the world only while it is set.
 */
#include "engine/physics/Collider.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/MeshCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/render/MeshFilter.h"
#include "engine/scene/GameObject.h"

namespace engine {

Rigidbody* Collider::attachedRigidbody() const {
    // A disabled or inactive body does not end the walk; a running one further up still claims the
    // collider.
    for (const Transform* t = &transform(); t; t = t->Parent())
        if (Rigidbody* rb = t->gameObject().GetComponent<Rigidbody>(); rb && rb->IsActiveAndEnabled()) return rb;
    return nullptr;
}

namespace {

// Extents of a box with half sizes `half` turned by `r`.
Vec3 RotatedExtents(const glm::mat3& r, const Vec3& half) {
    // With absolute entries the contributions to an axis add up instead of cancelling: half sizes
    // (1, 1, 1) turned 45 degrees about y reach 0.71 + 0.71 = 1.41 along x.
    const glm::mat3 a(glm::abs(r[0]), glm::abs(r[1]), glm::abs(r[2]));
    return a * half;
}

} // namespace

Bounds Collider::bounds() const {
    const Transform& t = transform();
    const Vec3 scale = t.LossyScale();
    const Vec3 absScale = glm::abs(scale);
    const glm::mat3 rot = glm::mat3_cast(t.Rotation());
    // The offset keeps the sign of the scale, so a negative scale mirrors it, while sizes below
    // use the absolute value and extents stay non-negative.
    const Vec3 c = t.Position() + rot * (_center * scale);
    switch (_shape) {
    case Shape::Box: {
        const Vec3 half = glm::abs(static_cast<const BoxCollider*>(this)->size()) * absScale * 0.5f;
        return Bounds{c, RotatedExtents(rot, half)};
    }
    case Shape::Sphere: {
        const float r = std::abs(static_cast<const SphereCollider*>(this)->radius()) *
                        std::max({absScale.x, absScale.y, absScale.z});
        return Bounds{c, Vec3(r)};
    }
    case Shape::Capsule: {
        const auto* cap = static_cast<const CapsuleCollider*>(this);
        const int axis = std::clamp(cap->direction(), 0, 2);
        const float r = std::abs(cap->radius()) * std::max(absScale[(axis + 1) % 3], absScale[(axis + 2) % 3]);
        // Half the core segment, without the caps. Unscaled, radius 0.5 and height 2 give 1 - 0.5
        // = 0.5; height 0.6 would give -0.2 and is held at 0, which leaves a ball.
        const float half = std::max(0.0f, std::abs(cap->height()) * absScale[axis] * 0.5f - r);
        return Bounds{c, glm::abs(rot[axis] * half) + Vec3(r)};
    }
    case Shape::ConvexMesh: {
        const std::vector<Vec3> points = static_cast<const MeshCollider*>(this)->HullPoints();
        if (points.empty()) return Bounds{c, Vec3(0.0f)};
        Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
        for (const Vec3& p : points) {
            const Vec3 w = c + rot * (p * scale);
            lo = glm::min(lo, w);
            hi = glm::max(hi, w);
        }
        return Bounds::FromMinMax(lo, hi);
    }
    }
    return Bounds{c, Vec3(0.0f)};
}

namespace {

const MeshFilter* HullFilter(const GameObject& object) {
    if (const MeshFilter* mf = object.GetComponent<MeshFilter>(); mf && mf->GetMesh()) return mf;
    for (const MeshFilter* mf : object.GetComponentsInChildren<MeshFilter>(true))
        if (mf->GetMesh()) return mf;
    return nullptr;
}

} // namespace

std::vector<Vec3> MeshCollider::HullPoints() const {
    if (!_points.empty()) return _points;
    const MeshFilter* mf = HullFilter(gameObject());
    if (!mf) return {};
    const std::vector<Vec3>& positions = mf->GetMesh()->positions;
    if (&mf->gameObject() == &gameObject()) return positions;
    std::vector<Vec3> out;
    out.reserve(positions.size());
    const Transform& child = mf->transform();
    // Through world space into this object's frame, so bounds() can apply this object's pose and
    // scale as it does to its own mesh.
    for (const Vec3& p : positions) out.push_back(transform().InverseTransformPoint(child.TransformPoint(p)));
    return out;
}

const void* MeshCollider::HullSource() const {
    if (!_points.empty()) return nullptr;
    const MeshFilter* mf = HullFilter(gameObject());
    return mf ? mf->GetMesh() : nullptr;
}

void Collider::SetTrigger(bool trigger) { Set(_isTrigger, trigger); }
void Collider::SetCenter(const Vec3& center) { Set(_center, center); }

void Collider::FieldChanged() {
    if (_physics) _physics->FieldsChanged(*this);
}

void Collider::OnEnable() {
    if (!_physics)
        if (PhysicsWorld* physics = PhysicsWorld::Current()) physics->Register(*this);
}

void Collider::OnDisable() {
    if (_physics) _physics->Unregister(*this);
}

Collider::~Collider() {
    if (_physics) _physics->Unregister(*this);
}

GameObject& Collision::gameObject() const { return collider->gameObject(); }
Transform& Collision::transform() const { return collider->transform(); }

} // namespace engine
