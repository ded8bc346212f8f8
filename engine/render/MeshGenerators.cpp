/*
 * Generates extruded, lathed and rounded-box meshes from shape descriptions. Flat polygons are
 * split by ear clipping, which the extrusion uses for its front and back and the lathe for the cut
 * faces of a partial sweep. Side walls are built directly as strips of quads whose winding follows
 * the outline's or profile's direction. Each part appends its own vertices and offsets its indices
 * by the count before it, so parts can share a mesh while keeping separate normals.
 */
#include "engine/render/MeshGenerators.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979f;

// Positive when `b` lies counter-clockwise from `a`; the turn, area and inside tests below all
// rest on this sign.
float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// Positive for a counter-clockwise outline, negative for a clockwise one: a unit square gives 1 or
// -1.
float SignedArea(const std::vector<Vec2>& p) {
    float area = 0;
    for (std::size_t i = 0; i < p.size(); ++i) area += Cross(p[i], p[(i + 1) % p.size()]);
    return area * 0.5f;
}

// Proper crossings only: segments that share an end point (neighbours) do not count.
bool SegmentsCross(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    const float d1 = Cross(b - a, c - a), d2 = Cross(b - a, d - a);
    const float d3 = Cross(d - c, a - c), d4 = Cross(d - c, b - c);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

// Needs a, b, c counter-clockwise. The comparisons are strict, so a point on an edge counts as
// outside.
bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    return Cross(b - a, p - a) > 0 && Cross(c - b, p - b) > 0 && Cross(a - c, p - c) > 0;
}

void Push(Mesh& m, Vec3 p, Vec3 n, Vec2 uv) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.uvs.push_back(uv);
}

std::uint32_t Count(const Mesh& m) { return std::uint32_t(m.positions.size()); }

// Adds a flat polygon lying in a plane, facing `normal`; `place` turns outline points into 3D.
template <class Place>
void AddCap(Mesh& m, const std::vector<Vec2>& outline, Vec3 normal, Place place) {
    const std::vector<std::uint32_t> tris = TriangulatePolygon(outline);
    Vec2 lo = outline[0], hi = lo;
    for (Vec2 p : outline) lo = glm::min(lo, p), hi = glm::max(hi, p);
    // The floor keeps the uv division finite for an outline with no width or height.
    const Vec2 span = glm::max(hi - lo, Vec2(1e-6f));
    const std::uint32_t base = Count(m);
    for (Vec2 p : outline) Push(m, place(p), normal, (p - lo) / span);
    for (std::size_t t = 0; t + 2 < tris.size(); t += 3) {
        std::uint32_t a = base + tris[t], b = base + tris[t + 1], c = base + tris[t + 2];
        const Vec3 face = glm::cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
        // `place` may mirror the outline, so each triangle is compared with `normal` and turned if
        // it faces away.
        if (glm::dot(face, normal) < 0) std::swap(b, c);
        m.indices.insert(m.indices.end(), {a, b, c});
    }
}

} // namespace

// Returns index triples into `polygon`, wound the same way as the polygon. The result is empty for
// fewer than three points, crossing edges or almost no area, so callers must expect no triangles.
// A counter-clockwise unit square starting at its lower left gives {3, 0, 1} and {1, 2, 3}.
std::vector<std::uint32_t> TriangulatePolygon(const std::vector<Vec2>& polygon) {
    const std::size_t n = polygon.size();
    if (n < 3) return {};
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) continue; // neighbours through the closing edge
            if (SegmentsCross(polygon[i], polygon[i + 1], polygon[j], polygon[(j + 1) % n])) return {};
        }
    const float area = SignedArea(polygon);
    if (std::abs(area) < 1e-8f) return {};
    // Ear clipping on a counter-clockwise copy; triangles are turned back for a clockwise polygon.
    std::vector<std::uint32_t> ring(n);
    // The ring holds indices into the original polygon, so reversing it leaves the caller's
    // numbering intact.
    for (std::size_t i = 0; i < n; ++i) ring[i] = std::uint32_t(area > 0 ? i : n - 1 - i);
    std::vector<std::uint32_t> out;
    while (ring.size() > 3) {
        bool clipped = false;
        for (std::size_t i = 0; i < ring.size() && !clipped; ++i) {
            const std::uint32_t ia = ring[(i + ring.size() - 1) % ring.size()], ib = ring[i],
                                ic = ring[(i + 1) % ring.size()];
            const Vec2 a = polygon[ia], b = polygon[ib], c = polygon[ic];
            if (Cross(b - a, c - b) <= 0) continue; // reflex or flat
            bool empty = true;
            // An ear may be cut only if no other remaining corner lies inside it; otherwise the
            // triangle would cover ground outside the polygon.
            for (std::uint32_t k : ring)
                if (k != ia && k != ib && k != ic && InTriangle(polygon[k], a, b, c)) empty = false;
            if (!empty) continue;
            out.insert(out.end(), {ia, ib, ic});
            ring.erase(ring.begin() + std::ptrdiff_t(i));
            clipped = true;
        }
        if (!clipped) {
            // Only flat corners left (points on a straight line): drop one and go on.
            bool dropped = false;
            for (std::size_t i = 0; i < ring.size() && !dropped; ++i) {
                const Vec2 a = polygon[ring[(i + ring.size() - 1) % ring.size()]], b = polygon[ring[i]],
                           c = polygon[ring[(i + 1) % ring.size()]];
                // A flat corner spans no area, so removing it leaves the shape unchanged; the
                // polygon then yields fewer than n - 2 triangles.
                if (std::abs(Cross(b - a, c - b)) < 1e-9f) ring.erase(ring.begin() + std::ptrdiff_t(i)), dropped = true;
            }
            if (!dropped) return {};
        }
    }
    // The last three corners may themselves lie on a line and then add nothing.
    if (Cross(polygon[ring[1]] - polygon[ring[0]], polygon[ring[2]] - polygon[ring[1]]) > 0)
        out.insert(out.end(), {ring[0], ring[1], ring[2]});
    if (area < 0)
        for (std::size_t t = 0; t < out.size(); t += 3) std::swap(out[t + 1], out[t + 2]);
    return out;
}

namespace {

// `h` is half the depth and `t` scales the back outline about the plane's origin, not about the
// outline's own centre.
void ExtrudePiece(Mesh& m, std::vector<Vec2> outline, float h, float t) {
    // The walls take their outward side from the outline's direction, so it must be
    // counter-clockwise here.
    if (SignedArea(outline) < 0) std::reverse(outline.begin(), outline.end());
    AddCap(m, outline, Vec3(0, 0, 1), [&](Vec2 p) { return Vec3(p, h); });
    AddCap(m, outline, Vec3(0, 0, -1), [&](Vec2 p) { return Vec3(p * t, -h); });
    float perimeter = 0;
    for (std::size_t i = 0; i < outline.size(); ++i) perimeter += glm::length(outline[(i + 1) % outline.size()] - outline[i]);
    float along = 0;
    for (std::size_t i = 0; i < outline.size(); ++i) {
        const Vec2 p0 = outline[i], p1 = outline[(i + 1) % outline.size()];
        const Vec3 a(p0, h), b(p1, h), c(p1 * t, -h), d(p0 * t, -h);
        // For an edge running along +x at the bottom of the outline this gives -y, pointing
        // outward; with a taper the normal tilts along with the wall.
        const Vec3 n = glm::normalize(glm::cross(c - d, b - d));
        // u is the distance walked round the outline as a share of its perimeter: on a unit square
        // the first wall covers 0 to 0.25, the next 0.25 to 0.5.
        const float u0 = along / perimeter;
        along += glm::length(p1 - p0);
        const float u1 = along / perimeter;
        const std::uint32_t base = Count(m);
        Push(m, d, n, {u0, 0});
        Push(m, c, n, {u1, 0});
        Push(m, b, n, {u1, 1});
        Push(m, a, n, {u0, 1});
        m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
}

} // namespace

Mesh Extrude(const ExtrudeShape& shape) {
    Mesh m;
    m.name = "extrude";
    for (const std::vector<Vec2>& piece : shape.outlines) ExtrudePiece(m, piece, shape.depth * 0.5f, shape.taper);
    return m;
}

// Points are (radius, height), and the profile must not be empty. An open profile is closed
// through the axis: (0.5, -1), (0.5, 1) gains (0, 1) and then (0, -1). The end is extended before
// the start so that the points stay in order round the section.
std::vector<Vec2> LatheSection(const std::vector<Vec2>& profile) {
    std::vector<Vec2> section = profile;
    if (glm::length(section.front() - section.back()) < 1e-5f) {
        section.pop_back(); // a loop: a ring's section
        return section;
    }
    if (section.back().x > 0) section.emplace_back(0, section.back().y);
    if (section.front().x > 0) section.emplace_back(0, section.front().y);
    return section;
}

// The profile needs at least two points, and neighbouring points must differ for the edge normals
// to exist.
Mesh Lathe(const LatheShape& shape) {
    Mesh m;
    m.name = "lathe";
    const std::vector<Vec2>& p = shape.profile;
    const std::size_t n = p.size();
    const int segs = shape.segments;
    const float sweep = shape.sweep * kPi / 180.0f;
    // Outward normal of each profile edge in the (radius, height) plane.
    std::vector<Vec2> edge(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const Vec2 d = p[i + 1] - p[i];
        // Turns the edge a quarter clockwise: an upward edge (0, 1) gets the normal (1, 0), away
        // from the axis. The outer side of a profile therefore has to run upward.
        edge[i] = glm::normalize(Vec2(d.y, -d.x));
    }
    // Bends of up to 45 degrees are smoothed, sharper ones stay creases.
    const float smoothCos = std::cos(kPi / 4);
    // The normal a band uses at one of its ends: shared with the neighbouring band across a soft
    // bend, its own across a crease; straight along the axis at a flat pole.
    auto endNormal = [&](std::size_t band, std::size_t vertex) {
        // For band 0 at its first vertex this wraps round, but the test below returns before
        // `other` is used.
        const std::size_t other = vertex == band ? band - 1 : band + 1; // the neighbour meeting there
        if (vertex == band ? band == 0 : band + 1 == edge.size()) {
            // On the axis every column meets in one point, so a nearly flat end takes one common
            // normal instead of a fan of tilted ones.
            if (p[vertex].x <= 0 && std::abs(edge[band].y) > 0.7f) return Vec2(0, edge[band].y > 0 ? 1.0f : -1.0f);
            return edge[band];
        }
        if (glm::dot(edge[band], edge[other]) >= smoothCos) return glm::normalize(edge[band] + edge[other]);
        return edge[band];
    };
    float length = 0;
    for (std::size_t i = 0; i + 1 < n; ++i) length += glm::length(p[i + 1] - p[i]);
    float along = 0;
    // Neighbouring bands do not share vertices, which lets a crease carry two normals at the same
    // height.
    for (std::size_t band = 0; band + 1 < n; ++band) {
        const Vec2 nb = endNormal(band, band), nt = endNormal(band, band + 1);
        const float v0 = along / length;
        along += glm::length(p[band + 1] - p[band]);
        const float v1 = along / length;
        const std::uint32_t base = Count(m);
        for (int j = 0; j <= segs; ++j) {
            const float u = float(j) / segs, a = sweep * u, s = std::sin(a), c = std::cos(a);
            for (int k = 0; k < 2; ++k) {
                const Vec2 q = p[band + k], nq = k ? nt : nb;
                // Angle 0 points along +z and the sweep turns towards +x.
                Push(m, Vec3(q.x * s, q.y, q.x * c), glm::normalize(Vec3(nq.x * s, nq.y, nq.x * c)), {u, k ? v1 : v0});
            }
        }
        for (int j = 0; j < segs; ++j) {
            const std::uint32_t a = base + 2 * j, b = a + 2, c = b + 1, d = a + 1;
            // A triangle whose base lies on the axis would have no area, so each is added only
            // when its own edge has a radius.
            if (p[band].x > 0) m.indices.insert(m.indices.end(), {a, b, c});
            if (p[band + 1].x > 0) m.indices.insert(m.indices.end(), {a, c, d});
        }
    }
    if (shape.sweep < 360) {
        // The cut faces: the profile closed along the axis.
        const std::vector<Vec2> section = LatheSection(p);
        // The solid starts at x = 0 and sweeps towards +x, so the first cut faces -x; the second
        // faces onward along the sweep.
        AddCap(m, section, Vec3(-1, 0, 0), [](Vec2 q) { return Vec3(0, q.y, q.x); });
        const float s = std::sin(sweep), c = std::cos(sweep);
        AddCap(m, section, Vec3(c, 0, -s), [&](Vec2 q) { return Vec3(q.x * s, q.y, q.x * c); });
    }
    return m;
}

// Lays a flat grid over each face of the sharp box, then pulls its points onto the rounded
// surface. The radius must not exceed half the shortest side, or the inner box turns inside out.
Mesh RoundedBox(const RoundedBoxShape& shape) {
    Mesh m;
    m.name = "roundedBox";
    const Vec3 h = shape.size * 0.5f;
    const float r = shape.radius;
    const Vec3 inner = h - Vec3(r);
    // Grid lines along one axis: the round at each end in `segments` steps, the flat middle in one.
    auto lines = [&](float half) {
        std::vector<float> out;
        auto add = [&](float x) {
            // Skips a repeated line when the radius is half the side and the two rounds meet in
            // the middle.
            if (out.empty() || x > out.back() + 1e-6f) out.push_back(x);
        };
        if (r <= 0) return std::vector<float>{-half, half};
        // With half = 0.5, r = 0.1 and two segments the lines are -0.5, -0.45, -0.4, 0.4, 0.45 and
        // 0.5.
        for (int k = 0; k <= shape.segments; ++k) add(-half + r * float(k) / shape.segments);
        for (int k = 0; k <= shape.segments; ++k) add(half - r + r * float(k) / shape.segments);
        return out;
    };
    struct Face {
        int axis, u, v;
        float sign;
    };
    // u x v points out of each face, so the grid's quads wind counter-clockwise seen from outside.
    const Face faces[] = {{2, 0, 1, 1}, {2, 1, 0, -1}, {0, 1, 2, 1}, {0, 2, 1, -1}, {1, 2, 0, 1}, {1, 0, 2, -1}};
    for (const Face& f : faces) {
        const std::vector<float> us = lines(h[f.u]), vs = lines(h[f.v]);
        const std::uint32_t base = Count(m);
        for (float v : vs)
            for (float u : us) {
                Vec3 q;
                q[f.axis] = f.sign * h[f.axis];
                q[f.u] = u;
                q[f.v] = v;
                Vec3 n(0);
                n[f.axis] = f.sign;
                Vec3 pos = q;
                if (r > 0) {
                    // The nearest point of the inner box. In a face's flat middle the offset is
                    // straight out and the point stays put; with half sides of 0.5 and r = 0.1,
                    // the corner (0.5, 0.5, 0.5) moves from core 0.4 to about 0.458 on each axis.
                    // Faces meeting at an edge compute the same positions and normals there, so no
                    // seam shows.
                    const Vec3 core = glm::clamp(q, -inner, inner);
                    n = glm::normalize(q - core);
                    pos = core + n * r;
                }
                // Uses the flat grid position, so each face spans 0 to 1 whatever the rounding.
                Push(m, pos, n, {(u + h[f.u]) / (2 * h[f.u]), (v + h[f.v]) / (2 * h[f.v])});
            }
        const auto row = std::uint32_t(us.size());
        for (std::uint32_t j = 0; j + 1 < vs.size(); ++j)
            for (std::uint32_t i = 0; i + 1 < row; ++i) {
                const std::uint32_t a = base + j * row + i, b = a + 1, c = b + row, d = a + row;
                m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
            }
    }
    return m;
}

} // namespace engine
