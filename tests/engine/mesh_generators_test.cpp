// Generated meshes: recipes read from files (good ones shared, bad ones refused with their
// place) and the soundness of what each generator makes.
#include <cmath>
#include <map>
#include <gtest/gtest.h>

#include "engine/data/LoadError.h"
#include "engine/data/SceneLoader.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshGenerators.h"
#include "engine/render/RenderComponents.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

// Recipes are handed over as text and go through the scene loader, so the tests cover the reading
// of the JSON as well as the generators. As dir gives assets its path, it is declared first.
struct MeshRecipeTest : ::testing::Test {
    testsupport::TempDir dir;
    AssetReader assets{dir.Path()};
    ComponentRegistry registry;
    MeshRecipeTest() { RegisterRenderComponents(registry); }

    // The file "model/Part.json" with one object showing `mesh`.
    std::unique_ptr<GameObject> Build(const std::string& mesh) {
        // A loader of its own for each call, so a mesh shared by two builds cannot come from state
        // kept in the loader.
        SceneLoader loader(assets, registry);
        // Nothing is written to disk: the path only names the source, and the tests of bad recipes
        // expect it in LoadError::file.
        auto roots = loader.BuildJson(
            ParseJsonFile(R"({"objects": [{"name": "Part", "components": [{"type": "MeshFilter", "mesh": )" + mesh +
                              "}]}]}",
                          "model/Part.json"),
            "model/Part.json");
        // The text holds a single object, so the first root is the whole result. A refused recipe
        // throws before this line.
        return std::move(roots.front());
    }
};

TEST_F(MeshRecipeTest, GoodRecipesMakeMeshesThatEqualRecipesShare) {
    // Some entries sit on a limit: radius 0.25 is just half of the shortest side 0.5, and a lathe
    // may have as few as 3 segments or a profile of 2 points.
    const char* good[] = {
        R"("box")",
        R"({"generator": "lathe", "profile": [[0, 0], [0.4, 0.1], [0.3, 0.5], [0, 0.6]], "segments": 12})",
        R"({"generator": "lathe", "profile": [[0.5, 0], [0.5, 1]], "segments": 3, "sweep": 90})",
        R"({"generator": "extrude", "outline": [[0, 0], [1, 0], [0, 1]], "depth": 0.2, "taper": 0.5})",
        R"({"generator": "extrude", "outlines": [[[0, 0], [1, 0], [0, 1]], [[2, 0], [3, 0], [2, 1]]]})",
        R"({"generator": "roundedBox", "size": [1, 2, 0.5], "radius": 0.25, "segments": 2})",
        R"({"generator": "roundedBox"})",
        R"({"generator": "roundedBox", "size": [0.001, 100, 1], "radius": 0})", // the bounds themselves
    };
    for (const char* recipe : good) {
        SCOPED_TRACE(recipe);
        // Both objects stay alive until their meshes have been compared.
        auto a = Build(recipe), b = Build(recipe);
        const MeshFilter* fa = a->GetComponent<MeshFilter>();
        ASSERT_NE(fa->GetMesh(), nullptr);
        EXPECT_FALSE(fa->GetMesh()->indices.empty());
        // Pointers are compared, not contents: the second build must hand out the very mesh of the
        // first.
        EXPECT_EQ(fa->GetMesh(), b->GetComponent<MeshFilter>()->GetMesh()) << "one mesh for one shape";
    }
    // A parameter that differs (here one left at its default) is another shape.
    EXPECT_NE(Build(R"({"generator": "roundedBox", "segments": 2})")->GetComponent<MeshFilter>()->GetMesh(),
              Build(R"({"generator": "roundedBox"})")->GetComponent<MeshFilter>()->GetMesh());
}

TEST_F(MeshRecipeTest, AShapeIsNamedByItsNumbersToSevenDigits) {
    // Seven significant digits, the shortest form among them, exponents for tiny and huge.
    auto nameOf = [&](const std::string& mesh) { return Build(mesh)->GetComponent<MeshFilter>()->GetMesh()->name; };
    // Size, radius and segments, parted by colons. 12.345678 has eight digits and is rounded to
    // 12.34568, while 0.1 stays short although a float holds it only nearly.
    EXPECT_EQ(nameOf(R"({"generator": "roundedBox", "size": [0.1, 12.345678, 0.00125], "radius": 0, "segments": 3})"),
              "roundedBox:0.1,12.34568,0.00125:0:3");
    // Each point ends in a semicolon and the outline in a bar; depth and taper follow. The recipe
    // gives no taper, so the 1 is its default.
    EXPECT_EQ(nameOf(R"({"generator": "extrude", "outline": [[0, 0], [1.5, -0.25], [0, 100]], "depth": 0.0025})"),
              "extrude:0,0;1.5,-0.25;0,100;|0.0025:1");
    // 0.00001 turns into 1e-05. Segments and sweep come after the last point.
    EXPECT_EQ(nameOf(R"({"generator": "lathe", "profile": [[0, 0], [0.5, 1], [0.00001, 2]], "segments": 64, "sweep": 360})"),
              "lathe:0,0;0.5,1;1e-05,2;64:360");
}

TEST_F(MeshRecipeTest, BadRecipesAreRefusedNamingThePlace) {
    // Left open on purpose: each entry adds the profile, any further keys and the closing brace.
    const std::string lathe = R"({"generator": "lathe", "profile": )";
    const struct {
        // Looked for in the problem text, not in where: the path inside the recipe, such as
        // profile/1/0, stands at the front of the problem.
        std::string recipe, place;
    } bad[] = {
        {R"("blob")", "unknown primitive"},
        {"42", "expected a primitive name"},
        {R"({"profile": [[0, 0], [1, 1]]})", "generator"},
        {R"({"generator": "spiral"})", "unknown generator \"spiral\""},
        {lathe + "[[0, 0], [1, 1]], \"color\": 3}", "color: unknown key"},
        {R"({"generator": "lathe", "segments": 8})", "profile: missing"},
        {lathe + "[[0, 0]]}", "profile: expected 2 to 64 points"},
        {lathe + "[[0, 0], [-1, 1]]}", "profile/1/0: number -1 is outside"},
        {lathe + "[[0, 0], [1, 1e39]]}", "profile/1/1: number"},
        {lathe + "[[0, 0], [1, \"x\"]]}", "profile/1/1: expected a number"},
        {lathe + "[[0, 0], [-1, \"x\"]]}", "profile/1/1: expected a number"}, // the second number is checked first
        {lathe + "[[0, 0], [0, 1]]}", "profile: every point lies on the axis"},
        {lathe + "[[0, 0], [1, 1], [1, 1]]}", "profile/2: the same point twice"},
        {lathe + "[[0, 0], [1, 1]], \"segments\": 2}", "segments: expected a whole number in 3..64"},
        {lathe + "[[0, 0], [1, 1]], \"segments\": 100000}", "segments"},
        {lathe + "[[0, 0], [1, 1]], \"sweep\": 400}", "sweep: number 400 is outside"},
        {R"({"generator": "extrude", "outline": [[0, 0], [1, 1], [1, 0], [0, 1]]})", "outline: the outline crosses itself"},
        {R"({"generator": "extrude", "outline": [[0, 0], [1, 0], [2, 0]]})", "outline: the outline crosses itself or has no area"},
        {R"({"generator": "extrude", "outline": [[0, 0], [1, 0], [0, 1]], "depth": 0})", "depth: number 0 is outside"},
        {R"({"generator": "extrude", "depth": 1})", "outline: give either"},
        {R"({"generator": "extrude", "outlines": [[[0, 0], [1, 0], [0, 1]], [[0, 0], [1, 1]]]})", "outlines/1: expected 3 to 64 points"},
        {R"({"generator": "extrude", "outlines": [[[0, 0], [1, 0], [0, 1]], [[0, 0], [1, 0], [1, 1], [0, 0]]]})", "outlines/1: the last point repeats"},
        {R"({"generator": "roundedBox", "size": [1, 0, 1]})", "size/1: number 0 is outside"},
        {R"({"generator": "roundedBox", "size": [1, 1]})", "size: expected [x, y, z]"},
        {R"({"generator": "roundedBox", "size": [1, 1, 1], "radius": 0.6})", "radius: larger than half"},
    };
    // Among the less plain entries, 1e39 is a valid JSON number but beyond a float's range of
    // about 3.4e38, and the points (0, 0), (1, 0), (2, 0) lie on one line and so enclose no area.
    for (const auto& c : bad) {
        SCOPED_TRACE(c.recipe);
        try {
            Build(c.recipe);
            // Reached only when Build returned, that is, when the bad recipe passed.
            ADD_FAILURE() << "accepted";
        } catch (const LoadError& e) {
            EXPECT_EQ(e.file, "model/Part.json");
            // The same for each entry, as the place stops at the component's mesh field; what lies
            // deeper is told by the problem.
            EXPECT_EQ(e.where, "/objects/0/components/0/mesh");
            EXPECT_NE(e.problem.find(c.place), std::string::npos) << e.problem;
        }
    }
}

// A closed surface (every edge, welded by position, joins exactly two triangles running
// opposite ways), wound outwards (positive volume; each face agrees with its vertex normals),
// with finite unit normals and no sliver triangles.
void ExpectSound(const Mesh& m) {
    // One index serves positions, normals and uvs alike, so the three must be equally long. A
    // failed ASSERT leaves this function only; the caller goes on to its next shape.
    ASSERT_EQ(m.positions.size(), m.normals.size());
    ASSERT_EQ(m.positions.size(), m.uvs.size());
    ASSERT_FALSE(m.indices.empty());
    for (std::size_t i = 0; i < m.positions.size(); ++i) {
        // One test for three numbers: a NaN or an infinity in any coordinate makes the sum not
        // finite.
        ASSERT_TRUE(std::isfinite(m.positions[i].x + m.positions[i].y + m.positions[i].z));
        ASSERT_NEAR(glm::length(m.normals[i]), 1.0f, 1e-4f) << "vertex " << i;
    }
    using Key = std::tuple<long, long, long>;
    // Vertices at one place may be doubled to carry other normals or uvs, so edges are matched by
    // position, rounded to a ten-thousandth: 0.3 and 0.30004 both give 3000.
    auto key = [&](std::uint32_t i) {
        const Vec3 p = m.positions[i] * 1e4f;
        return Key{std::lround(p.x), std::lround(p.y), std::lround(p.z)};
    };
    // Keyed by start and end, so the two directions of an edge are counted apart.
    std::map<std::pair<Key, Key>, int> edges;
    float volume = 0;
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        const std::uint32_t ia = m.indices[t], ib = m.indices[t + 1], ic = m.indices[t + 2];
        const Vec3 a = m.positions[ia], b = m.positions[ib], c = m.positions[ic];
        // Its length is twice the triangle's area and its direction follows the winding, so one
        // product serves both checks below.
        const Vec3 face = glm::cross(b - a, c - a);
        ASSERT_GT(glm::length(face), 1e-7f) << "triangle " << t / 3 << " has no area";
        EXPECT_GT(glm::dot(face, m.normals[ia] + m.normals[ib] + m.normals[ic]), 0) << "triangle " << t / 3;
        // The signed volume of the tetrahedron from the origin to this triangle. Over a closed
        // surface these add up to the enclosed volume, negative if it is wound inwards; (1,0,0),
        // (0,1,0), (0,0,1) give 1/6.
        volume += glm::dot(a, glm::cross(b, c)) / 6;
        ++edges[{key(ia), key(ib)}];
        ++edges[{key(ib), key(ic)}];
        ++edges[{key(ic), key(ia)}];
    }
    EXPECT_GT(volume, 0);
    // Once each way means just two triangles meet at the edge. The count of the reverse edge is
    // checked when the loop comes to it.
    for (const auto& [edge, count] : edges) {
        EXPECT_EQ(count, 1) << "an edge used twice the same way";
        EXPECT_EQ(edges.count({edge.second, edge.first}), 1u) << "an open edge";
    }
}

TEST(MeshGenerators, EveryShapeIsClosedAndFacesOutwards) {
    const std::vector<Vec2> notch = {{0, 0}, {1, 0}, {1, 1}, {0.5f, 0.3f}, {0, 1}}; // not convex
    std::vector<Vec2> clockwise = notch;
    // The same outline the other way round: the faces have to point outwards whichever way the
    // points run.
    std::reverse(clockwise.begin(), clockwise.end());
    // First and last point have radius 0, so the turned surface closes itself on the axis at both
    // ends.
    const std::vector<Vec2> hat = {{0, 0}, {0.6f, 0}, {0.6f, 0.05f}, {0.3f, 0.1f}, {0.25f, 0.5f}, {0, 0.55f}};
    const std::vector<Vec2> ball = {{0, -0.5f}, {0.35f, -0.35f}, {0.5f, 0}, {0.35f, 0.35f}, {0, 0.5f}};
    // It never touches the axis; the first point repeated at the end closes the section instead.
    const std::vector<Vec2> ring = {{0.3f, 0}, {0.5f, 0}, {0.5f, 0.2f}, {0.3f, 0.2f}, {0.3f, 0}}; // a loop
    const struct {
        const char* name;
        Mesh mesh;
    } shapes[] = {
        {"extruded notch", Extrude({{notch}, 0.3f, 1})},
        {"two pieces", Extrude({{notch, {{2, 0}, {3, 0}, {3, 1}}}, 0.3f, 1})},
        {"clockwise notch, tapered", Extrude({{clockwise}, 0.3f, 0.4f})},
        {"lathed hat with creases", Lathe({hat, 10, 360})},
        {"lathed ball", Lathe({ball, 7, 360})},
        {"half a ball", Lathe({ball, 6, 180})},
        {"a quarter of a ring", Lathe({ring, 4, 90})},
        {"rounded box", RoundedBox({{1, 2, 0.5f}, 0.2f, 1})},
        {"rounder box", RoundedBox({{1, 1, 1}, 0.5f, 3})},
        {"sharp box", RoundedBox({{1, 1, 1}, 0, 1})},
    };
    // Sweeps of 180 and 90 degrees pass only if the cut ends are covered, as their edges would be
    // open otherwise. Radius 0.5 on a side of 1 leaves no flat part, and radius 0 no rounding, yet
    // neither may yield triangles without area.
    for (const auto& s : shapes) {
        SCOPED_TRACE(s.name);
        ExpectSound(s.mesh);
    }
}

TEST(MeshGenerators, CapsFollowTheOutlineAndLathesFollowTheProfile) {
    // A tapered slab: the front cap at full size, the back one narrowed about the origin.
    const Mesh slab = Extrude({{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}}, 2, 0.5f});
    // The bounds start inside out, so the first vertex replaces them.
    Vec3 lo(1e9f), hi(-1e9f), backHi(-1e9f);
    for (Vec3 p : slab.positions) {
        lo = glm::min(lo, p), hi = glm::max(hi, p);
        // Depth 2 is centred on z = 0, which puts the back cap at z = -1; only its vertices count
        // here.
        if (p.z < 0) backHi = glm::max(backHi, p);
    }
    EXPECT_EQ(lo, Vec3(-1, -1, -1));
    EXPECT_EQ(hi, Vec3(1, 1, 1));
    // Half-width 1 times the taper of 0.5.
    EXPECT_FLOAT_EQ(backHi.x, 0.5f);
    // Every vertex of a lathe sits at its profile point's radius and height.
    const Mesh cone = Lathe({{{0, 0}, {0.5f, 0}, {0, 1}}, 8, 360});
    // Three profile points make two bands, each with one end on the axis, where one of the two
    // triangles of a step would collapse: 2 bands * 8 steps * 3 indices = 48.
    EXPECT_EQ(cone.indices.size(), 2u * 8 * 3) << "one triangle a step on each band, none at the poles";
    for (Vec3 p : cone.positions) {
        const float r = std::hypot(p.x, p.z);
        // The side runs from radius 0.5 at y = 0 to 0 at y = 1, so the radius at y is 0.5 * (1 -
        // y). At y = 0 r is compared with itself, because the base has vertices at its centre too;
        // the next check deals with those.
        EXPECT_NEAR(r, p.y == 0 ? r : 0.5f * (1 - p.y), 1e-5f);
        if (p.y == 0) {
            EXPECT_TRUE(std::abs(r) < 1e-6f || std::abs(r - 0.5f) < 1e-5f);
        }
    }
}

} // namespace
