#pragma once
// Private to engine/physics: how far a capsule's or a query's core passes from a Bullet box's
// core. Where that distance is well clear of touching, Bullet's own box tests have a plain
// answer, and the physics world gives it without running their iterations.
#include <btBulletCollisionCommon.h>

#include "engine/physics/SegmentBoxDistance.h"

namespace engine::detail {

// How far from the touching distance a case is left to Bullet: far beyond the error of its
// iterations and of float positions across a course.
inline constexpr float kPlainBand = 2e-3f;

// The distance from the segment a-b (in the world) to the core of a box object: its box less
// its margin, at its pose. Bullet's tests of a box work on that core and add the margins.
inline float CoreGap(const btVector3& a, const btVector3& b, const btCollisionObject& boxObject) {
    const auto& box = static_cast<const btBoxShape&>(*boxObject.getCollisionShape());
    const btTransform& pose = boxObject.getWorldTransform();
    const btVector3 la = pose.invXform(a), lb = pose.invXform(b), core = box.getHalfExtentsWithoutMargin();
    return SegmentBoxDistance(Vec3(la.x(), la.y(), la.z()), Vec3(lb.x(), lb.y(), lb.z()),
                              Vec3(core.x(), core.y(), core.z()));
}

// The segment at the core of a capsule object, in the world (its radius is its margin).
inline void CapsuleCore(const btCollisionObject& o, btVector3& a, btVector3& b) {
    const auto& capsule = static_cast<const btCapsuleShape&>(*o.getCollisionShape());
    btVector3 half(0, 0, 0);
    half[capsule.getUpAxis()] = capsule.getHalfHeight();
    const btTransform& pose = o.getWorldTransform();
    a = pose * -half;
    b = pose * half;
}

} // namespace engine::detail
