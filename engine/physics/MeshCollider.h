#pragma once
// The convex hull of a point set: the explicit points when any are set, otherwise the
// positions of the mesh shown by the object's MeshFilter, or failing that by the first
// MeshFilter below it (placed as it sits when the hull is made). Scaled by the object's scale.
// Only convex hulls are supported; `convex` = false is reported and treated as true.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/physics/Collider.h"

namespace engine {

class MeshCollider : public Collider {
public:
    MeshCollider() : Collider(Shape::ConvexMesh) {}

    bool convex = true;

    const std::vector<Vec3>& Points() const { return _points; }
    void SetPoints(std::vector<Vec3> points) {
        _points = std::move(points);
        ++_pointsVersion;
        FieldChanged();
    }
    std::uint32_t PointsVersion() const { return _pointsVersion; }

    // The points the hull wraps, in the object's local frame before its scale.
    std::vector<Vec3> HullPoints() const;
    // The mesh they come from (nullptr for explicit points or none), to notice a change.
    const void* HullSource() const;

private:
    std::vector<Vec3> _points;
    std::uint32_t _pointsVersion = 0;
};

} // namespace engine
