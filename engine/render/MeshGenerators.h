#pragma once
// Meshes made from a few numbers: an outline pushed out into a slab, a profile turned about
// an axis, and a box with rounded edges. Each maker is deterministic, winds its triangles
// counter-clockwise seen from outside and gives every vertex a unit normal and a uv.
// The shapes are assumed sound (see MeshRecipe for the checks made when they are read).
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/render/Mesh.h"

namespace engine {

// Flat outlines in x/y (either winding; none may cross itself) pushed out along z from -depth/2
// to +depth/2: one piece per outline, so a pair of eyes or ears is one mesh. The back cap is the
// outline scaled by `taper` about the origin (1 keeps a straight slab, 0.5 narrows it to half),
// so a wedge or a blunt cone is one shape.
struct ExtrudeShape {
    std::vector<std::vector<Vec2>> outlines;
    float depth = 1;
    float taper = 1;
};

// A profile of (radius, height) points turned about +y. Walk it so that the outside lies to the
// right: from the bottom on the axis up to the top on the axis for a closed solid, or round a loop
// whose last point repeats its first for a ring (a profile ending off the axis leaves a tube open).
// `segments` steps go round `sweep` degrees; a partial sweep is closed by the cross-section.
// Neighbouring bands bend smoothly unless they meet at a crease sharper than about 45 degrees.
struct LatheShape {
    std::vector<Vec2> profile;
    int segments = 12;
    float sweep = 360;
};

// A box of `size` centred on the origin whose edges are rounded with `radius`, each quarter
// round made of 2 x `segments` steps (1 gives a softly bevelled box).
struct RoundedBoxShape {
    Vec3 size{1};
    float radius = 0.1f;
    int segments = 1;
};

Mesh Extrude(const ExtrudeShape& shape);
Mesh Lathe(const LatheShape& shape);
Mesh RoundedBox(const RoundedBoxShape& shape);

// The cross-section of a lathe: its profile closed along the axis, or the loop itself.
std::vector<Vec2> LatheSection(const std::vector<Vec2>& profile);

// Triangles covering a simple polygon (either winding), as index triples wound like the
// polygon; empty when the polygon crosses itself or has no area.
std::vector<std::uint32_t> TriangulatePolygon(const std::vector<Vec2>& polygon);

} // namespace engine
