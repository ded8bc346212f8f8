/*
 * Builds the five primitive meshes and hands them out as shared, read-only objects. Flat faces go
 * through one quad helper, while spheres and capsules come from a grid of rings and segments. The
 * whole set is made on the first lookup by enum value; a lookup by name translates the name and
 * then takes the same path, so both return the same objects.
 */
#include "engine/render/Mesh.h"

#include <array>
#include <cmath>

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979f;

// Corners must run counter-clockwise as seen from the side `n` points to, because the winding
// follows them and is not checked against `n`. The four vertices belong to this quad alone, which
// keeps its normal flat up to the edges.
void AddQuad(Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
    // Taken before the pushes, so the indices address this quad's own vertices.
    const auto base = std::uint32_t(m.positions.size());
    for (const Vec3& p : {a, b, c, d}) {
        m.positions.push_back(p);
        m.normals.push_back(n);
    }
    m.uvs.insert(m.uvs.end(), {Vec2(0, 0), Vec2(1, 0), Vec2(1, 1), Vec2(0, 1)});
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// Each corner is repeated for the three faces that meet there, giving 24 vertices and 36 indices.
Mesh MakeBox() {
    Mesh m;
    m.name = "box";
    const float h = 0.5f;
    AddQuad(m, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});
    AddQuad(m, {h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {0, 0, -1});
    AddQuad(m, {h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}, {1, 0, 0});
    AddQuad(m, {-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-1, 0, 0});
    AddQuad(m, {-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}, {0, 1, 0});
    AddQuad(m, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});
    return m;
}

Mesh MakePlane() {
    Mesh m;
    m.name = "plane";
    AddQuad(m, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, {0.5f, 0, -0.5f}, {-0.5f, 0, -0.5f}, {0, 1, 0});
    return m;
}

// A sphere of radius r whose upper and lower halves are pushed apart by `stretch`
// (0 for a sphere; a capsule's cylinder length otherwise).
Mesh MakeRounded(const char* name, float r, float stretch, int rings = 12, int segments = 16) {
    Mesh m;
    m.name = name;
    for (int i = 0; i <= rings; ++i) {
        const float v = float(i) / rings;
        const float phi = v * kPi;
        // With 12 rings, rows 0 to 6 move up and 7 to 12 move down, so the quads between rows 6
        // and 7 stretch into a capsule's wall. For r = 0.5 and stretch = 1 the poles land at y = 1
        // and y = -1.
        const float y = std::cos(phi) * r + (i <= rings / 2 ? stretch * 0.5f : -stretch * 0.5f);
        const float ring = std::sin(phi) * r;
        // One column more than there are segments: the last repeats the first position with u = 1,
        // so the texture does not run backwards across the seam.
        for (int j = 0; j <= segments; ++j) {
            const float u = float(j) / segments;
            const float theta = u * 2 * kPi;
            const Vec3 n(std::sin(theta) * std::sin(phi), std::cos(phi), std::cos(theta) * std::sin(phi));
            m.positions.emplace_back(std::sin(theta) * ring, y, std::cos(theta) * ring);
            m.normals.push_back(n);
            m.uvs.emplace_back(u, v);
        }
    }
    const int stride = segments + 1;
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            const auto a = std::uint32_t(i * stride + j), b = a + 1, c = a + stride, d = c + 1;
            // `c` and `d` lie one ring below `a` and `b`. At the poles a ring shrinks to a point,
            // so one triangle of each pair there has practically no area.
            m.indices.insert(m.indices.end(), {a, c, b, b, c, d});
        }
    return m;
}

Mesh MakeCylinder(int segments = 16) {
    Mesh m;
    m.name = "cylinder";
    const float r = 0.5f, h = 1.0f;
    for (int j = 0; j < segments; ++j) {
        const float t0 = 2 * kPi * j / segments, t1 = 2 * kPi * (j + 1) / segments;
        const Vec3 p0(std::sin(t0) * r, 0, std::cos(t0) * r), p1(std::sin(t1) * r, 0, std::cos(t1) * r);
        // The direction halfway between the two edges, shared by the whole quad, so the side is
        // shaded as flat facets.
        const Vec3 n = glm::normalize(Vec3(std::sin((t0 + t1) / 2), 0, std::cos((t0 + t1) / 2)));
        AddQuad(m, p0 + Vec3(0, -h, 0), p1 + Vec3(0, -h, 0), p1 + Vec3(0, h, 0), p0 + Vec3(0, h, 0), n);
        // Each segment also adds its own wedge to the top and bottom, with separate vertices
        // because the caps need vertical normals.
        for (float y : {h, -h}) {
            const auto base = std::uint32_t(m.positions.size());
            const Vec3 up(0, y > 0 ? 1.0f : -1.0f, 0);
            for (const Vec3& p : {Vec3(0, y, 0), p0 + Vec3(0, y, 0), p1 + Vec3(0, y, 0)}) {
                m.positions.push_back(p);
                m.normals.push_back(up);
                m.uvs.emplace_back(0.5f + p.x, 0.5f + p.z);
            }
            // Centre, p0, p1 is counter-clockwise from above; the lower cap is seen from below and
            // needs the reverse.
            if (y > 0) m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
            else m.indices.insert(m.indices.end(), {base, base + 2, base + 1});
        }
    }
    return m;
}

} // namespace

std::shared_ptr<const Mesh> PrimitiveMesh(Primitive primitive) {
    // Listed in the order of Primitive, whose value is the index.
    static const std::array<std::shared_ptr<const Mesh>, 5> meshes = {
        std::make_shared<const Mesh>(MakeBox()), std::make_shared<const Mesh>(MakeRounded("sphere", 0.5f, 0.0f)),
        std::make_shared<const Mesh>(MakeRounded("capsule", 0.5f, 1.0f)), std::make_shared<const Mesh>(MakePlane()),
        std::make_shared<const Mesh>(MakeCylinder())};
    return meshes[std::size_t(primitive)];
}

std::shared_ptr<const Mesh> PrimitiveMesh(const std::string& name) {
    static const std::pair<const char*, Primitive> names[] = {{"box", Primitive::Box},
                                                              {"sphere", Primitive::Sphere},
                                                              {"capsule", Primitive::Capsule},
                                                              {"plane", Primitive::Plane},
                                                              {"cylinder", Primitive::Cylinder}};
    for (const auto& [n, p] : names)
        if (name == n) return PrimitiveMesh(p);
    return nullptr;
}

} // namespace engine
