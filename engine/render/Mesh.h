#pragma once
// Triangle meshes built from primitives, shared read-only between the objects that use them.
// Unit-sized and centred on the origin: a box of 1 x 1 x 1, a sphere of diameter 1, a
// capsule 1 wide and 2 tall along y, a plane 1 x 1 facing +y, a cylinder 1 wide and 2 tall.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/MathTypes.h"

namespace engine {

struct Mesh {
    std::string name;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;
    std::vector<Vec2> uvs;
    std::vector<std::uint32_t> indices; // triangles, counter-clockwise seen from outside
};

enum class Primitive { Box, Sphere, Capsule, Plane, Cylinder };

// The shared mesh of a primitive (made on first use).
std::shared_ptr<const Mesh> PrimitiveMesh(Primitive primitive);
// nullptr for an unknown name ("box", "sphere", "capsule", "plane", "cylinder").
std::shared_ptr<const Mesh> PrimitiveMesh(const std::string& name);

} // namespace engine
