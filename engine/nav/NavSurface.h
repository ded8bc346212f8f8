#pragma once
// Marks walkable ground for the navigation mesh. The surface is either a box in the
// object's local space (`center`, `size`; moved, turned and scaled with the object) or the
// mesh of the object's MeshFilter (`useMesh`). Faces that point up (within the build's
// slope limit) are walkable: for a box that is its top face. The mesh is built from the
// surfaces of a scene when it activates; changing a surface later needs a rebuild.
//
// `area` (0..31) labels the walkable faces; agents pick the areas they may use with their
// area mask. Levels keep the course in area 31 and shortcuts in area 4. Where surfaces
// overlap at the same height (within the climb limit), the higher one wins; at equal
// height (within 1 mm) the one later in the scene (depth-first, sibling order) wins. So a
// shortcut strip laid on the course keeps its own area where it covers it.
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/scene/Component.h"

namespace engine {

class NavSurface : public Component {
public:
    static constexpr int kCourseArea = 31;

    int area = kCourseArea;
    Vec3 size{1.0f};
    Vec3 center{0.0f};
    bool useMesh = false;

    // The surface's triangles in world space, wound so that walkable faces point up
    // (cross(b - a, c - a).y > 0). False, with nothing added, when `useMesh` is set and
    // the object has no mesh.
    bool AppendWorldTriangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const;
};

} // namespace engine
