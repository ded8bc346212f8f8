#pragma once
// An axis-aligned box in world space, as colliders report their extent.
#include <algorithm>

#include "engine/base/MathTypes.h"

namespace engine {

struct Bounds {
    Vec3 center{0.0f};
    Vec3 extents{0.0f}; // half the size along each axis

    Vec3 Size() const { return extents * 2.0f; }
    Vec3 Min() const { return center - extents; }
    Vec3 Max() const { return center + extents; }

    bool Contains(const Vec3& p) const {
        const Vec3 lo = Min(), hi = Max();
        return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
    }
    bool Intersects(const Bounds& o) const {
        const Vec3 d = glm::abs(center - o.center), r = extents + o.extents;
        return d.x <= r.x && d.y <= r.y && d.z <= r.z;
    }
    static Bounds FromMinMax(const Vec3& lo, const Vec3& hi) { return Bounds{(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }
};

} // namespace engine
