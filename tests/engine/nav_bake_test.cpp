// Baked navigation meshes: a scene opening with a bake beside it loads it instead of
// building, and one whose bake is out of date or damaged builds its mesh as if there were
// none, saying so. The course: two islands joined by a lane, a shortcut strip beside it.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "engine/nav/NavComponents.h"
#include "engine/nav/NavMeshBake.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/scene/World.h"
#include "support/Files.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

// Boxes one unit high at y = -0.5 have their tops at y = 0, where the tests ask for paths. The
// islands cover z from -5 to 5 and from 35 to 45, and the strips from 4 to 36, so each strip
// overlaps both islands by 1.
std::string Course(float laneX) {
    return std::string(R"({ "objects": [
        { "name": "IslandA", "position": [0, -0.5, 0], "components": [ { "type": "NavSurface", "size": [10, 1, 10] } ] },
        { "name": "IslandB", "position": [0, -0.5, 40], "components": [ { "type": "NavSurface", "size": [10, 1, 10] } ] },
        { "name": "Lane", "position": [)") +
           std::to_string(laneX) + R"(, -0.5, 20], "components": [ { "type": "NavSurface", "size": [1, 1, 32] } ] },
        { "name": "Shortcut", "position": [-3, -0.5, 20],
          "components": [ { "type": "NavSurface", "size": [1, 1, 32], "area": 4 } ] } ] })";
}

// The bake file's header (see NavMeshBake.h): where its fields are.
constexpr std::size_t kVersionAt = 4, kPolygonsAt = 16, kChecksumAt = 88, kTileAt = 96;
// In Detour's tile header.
constexpr std::size_t kTilePolyCountAt = 24, kTileVertCountAt = 28, kTileHeaderSize = 100;

// Copied byte by byte, since a place in the string need not be aligned for a 32-bit read. The
// caller sees to it that four bytes are there.
std::uint32_t U32At(const std::string& b, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
// Leaves the checksum as it was: after a change from kTileAt on, Reseal has to follow if the later
// checks are to be reached.
void SetU32(std::string& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
// A hand-made file passes the checksum, so the checks behind it are reached.
void Reseal(std::string& b) {
    // An FNV-1a hash over the bytes from kTileAt to the end; the header is not part of it. It has
    // to agree with the sum the loader works out, or the cases for the Detour tile would all stop
    // at the checksum.
    std::uint64_t h = 0xcbf29ce484222325ull;
    // Through uint8_t because char may be signed: a byte 0xff would otherwise widen to a number
    // with all its upper bits set.
    for (std::size_t i = kTileAt; i < b.size(); ++i) h = (h ^ std::uint8_t(b[i])) * 0x100000001b3ull;
    std::memcpy(b.data() + kChecksumAt, &h, 8);
}

// nav belongs to the fixture and outlives the worlds made in Open, so its settings carry over from
// one opening to the next and a test can still ask it about the mesh afterwards.
struct NavBakeTest : ::testing::Test {
    testsupport::TempDir dir;
    AssetReader assets{dir.Path()};
    ComponentRegistry registry;
    NavigationSystem nav;

    NavBakeTest() {
        std::filesystem::create_directories(dir.File("scenes"));
        RegisterNavComponents(registry);
        // Each test starts with the lane at x = 0 and no bake beside the scene.
        WriteScene(0);
    }

    void WriteScene(float laneX) { std::ofstream(dir.File("scenes/level.json")) << Course(laneX); }
    std::string NavFile() const { return dir.File("scenes/level.nav"); }

    // What the level builder does: the scene built, not opened, and its bake.
    std::string Bake() {
        World world(assets, registry);
        Scene scene("level");
        // The roots go into a scene of this function's own. The world lends its loader only and
        // has no navigation system, so nothing here loads or builds a mesh by opening the scene.
        for (auto& root : world.Loader().BuildFile("scenes/level.json")) scene.Adopt(std::move(root));
        std::string error;
        // Baked with the settings nav has at this moment; a test that changes them afterwards
        // makes the bake out of date.
        std::optional<std::string> bytes = BakeNavMesh(scene, nav.Settings(), error);
        EXPECT_TRUE(bytes) << error;
        return bytes.value_or("");
    }

    // Opens the scene in a world of its own; the path from island A to island B off the shortcut.
    NavPath Open(testsupport::LogCapture& log) {
        World world(assets, registry);
        // Added before the scene is loaded, so that the system is there when it opens.
        world.AddSystem(&nav);
        // Drops what was logged earlier, so a test's counts cover this opening alone.
        log.Clear();
        EXPECT_TRUE(world.LoadScene("level"));
        NavPath path;
        // Every area but 4 is allowed, which shuts out the shortcut strip and leaves the lane as
        // the only way between the islands.
        EXPECT_TRUE(nav.CalculatePath({0, 0, -3}, {0, 0, 43}, kAllNavAreas & ~NavAreaBit(4), path));
        // The world ends with this function and nav does not, so they are parted first.
        world.RemoveSystem(&nav);
        return path;
    }
};

TEST_F(NavBakeTest, BakedMeshLoadsInsteadOfBuildingAndPlansTheSamePaths) {
    testsupport::LogCapture log;
    // No bake has been written yet, so this opening builds the mesh the later ones are measured
    // against.
    const NavPath built = Open(log);
    const int builtPolygons = nav.PolygonCount();
    EXPECT_TRUE(log.ContainsPrefix("[I] Navigation mesh of scene \"level\": " + std::to_string(builtPolygons) +
                                   " polygons from 4 surfaces in "));

    const std::string bytes = Bake();
    EXPECT_EQ(Bake(), bytes) << "the same scene bakes to the same bytes";
    // Binary mode, since a text stream may translate line ends on some platforms and so change the
    // bytes.
    std::ofstream(NavFile(), std::ios::binary) << bytes;
    const NavPath baked = Open(log);
    // The whole line is known here, while the line of a built mesh is compared only up to "in ",
    // leaving its ending open.
    EXPECT_TRUE(log.Contains("[I] Navigation mesh of scene \"level\": " + std::to_string(builtPolygons) +
                             " polygons, baked"));
    EXPECT_EQ(log.CountLevel('W') + log.CountLevel('E'), 0);
    EXPECT_EQ(nav.PolygonCount(), builtPolygons);
    ASSERT_EQ(baked.corners.size(), built.corners.size());
    // Compared exactly, with no tolerance: the baked mesh has to give the very same corners.
    for (std::size_t i = 0; i < built.corners.size(); ++i) EXPECT_EQ(baked.corners[i], built.corners[i]) << i;
    // The area number of the shortcut must survive the baking too.
    EXPECT_EQ(nav.FindNearest({-3, 0, 20})->area, 4);

    // The bake still lies beside the scene, so building again shows that the switch alone decides.
    nav.SetBakesUsed(false);
    Open(log);
    EXPECT_TRUE(log.ContainsPrefix("[I] Navigation mesh of scene \"level\": " + std::to_string(builtPolygons) +
                                   " polygons from 4 surfaces in "));
}

TEST_F(NavBakeTest, BakeOfSurfacesThatMovedSinceIsOutOfDateAndTheMeshIsBuilt) {
    std::ofstream(NavFile(), std::ios::binary) << Bake();
    // The order matters: the bake is made first, then the scene changes under it. At x = 4 the
    // lane still meets both islands, which reach to x = 5.
    WriteScene(4); // the lane moves 4 units east
    testsupport::LogCapture log;
    const NavPath path = Open(log);
    EXPECT_TRUE(log.Contains("[W] Navigation mesh of scene \"level\": " + NavFile() +
                             " is out of date with the scene, rebuild with levelbuild; building the mesh now"));
    EXPECT_TRUE(log.ContainsPrefix("[I] Navigation mesh of scene \"level\": " + std::to_string(nav.PolygonCount()) +
                                   " polygons from 4 surfaces in "));
    auto onLane = nav.FindNearest({4, 0, 20});
    ASSERT_TRUE(onLane);
    // Halfway between the islands only the strips are near. From the old bake the nearest point
    // would lie on the lane around x = 0 instead.
    EXPECT_NEAR(onLane->position.x, 4, 0.01f) << "the mesh is of the moved lane";
    EXPECT_EQ(path.status, NavPathStatus::Complete);
}

TEST_F(NavBakeTest, BakeMadeWithOtherBuildSettingsIsOutOfDate) {
    std::ofstream(NavFile(), std::ios::binary) << Bake();
    NavBuildSettings coarser = nav.Settings();
    coarser.cellSize = 0.25f;
    // The scene file stays as it was, so the settings alone make the bake stale.
    nav.SetSettings(coarser);
    testsupport::LogCapture log;
    Open(log);
    EXPECT_TRUE(log.ContainsPrefix("[W] Navigation mesh of scene \"level\": " + NavFile() + " is out of date"));
    EXPECT_TRUE(nav.HasMesh());
}

TEST_F(NavBakeTest, DamagedBakeIsRefusedWithAnErrorAndTheMeshIsBuilt) {
    // Kept whole; each case damages a copy of it.
    const std::string good = Bake();
    const struct {
        const char* name;
        std::function<void(std::string&)> damage;
        // The start of the reason, right after "is damaged: ". Numbers that depend on the bake
        // come later in the line and are left out.
        const char* why;
    } cases[] = {
        {"empty", [](std::string& b) { b.clear(); }, "only 0 bytes, shorter than the header"},
        {"cut in the header", [](std::string& b) { b.resize(40); }, "only 40 bytes, shorter than the header"},
        {"cut in the mesh", [](std::string& b) { b.resize(b.size() - 7); }, "the header announces "},
        {"wrong magic", [](std::string& b) { b[0] = 'X'; }, "not a navigation mesh file (wrong magic)"},
        {"another version", [](std::string& b) { SetU32(b, kVersionAt, 99); }, "format version 99, this game reads"},
        {"a byte flipped in the mesh", [](std::string& b) { b[b.size() / 2] ^= 0x10; },
         "the mesh bytes do not match their checksum"},
        {"a huge polygon count", [](std::string& b) { SetU32(b, kPolygonsAt, 0xffffffffu); },
         "a polygon count of 4294967295"},
        {"Detour's magic", [](std::string& b) { b[kTileAt] ^= 1, Reseal(b); }, "the Detour tile has the wrong magic"},
        {"a huge vertex count in the tile",
         [](std::string& b) { SetU32(b, kTileAt + kTileVertCountAt, 0x7fffffff), Reseal(b); },
         "the Detour tile counts 2147483647 of something"},
        {"more polygons in the tile than the file says",
         [](std::string& b) { SetU32(b, kTileAt + kTilePolyCountAt, U32At(b, kTileAt + kTilePolyCountAt) + 1), Reseal(b); },
         "the Detour tile holds "},
        {"a polygon's corner beyond the vertices",
         [](std::string& b) {
             // The polygons follow the tile's header and its vertices, three floats or 12 bytes
             // each: with 10 vertices they would start at 96 + 100 + 120 = 316.
             const std::size_t polys = kTileAt + kTileHeaderSize + 12 * U32At(b, kTileAt + kTileVertCountAt);
             // The corner indices of a polygon are 16 bits wide and start after its first four
             // bytes, so the first corner becomes 65535. Reseal runs last, to take in both bytes.
             b[polys + 4] = char(0xff), b[polys + 5] = char(0xff), Reseal(b);
         },
         "polygon 0 of the Detour tile points outside the tile"},
    };
    testsupport::LogCapture log;
    // The comma makes the opening run before the count is read. There is no bake yet, so this is
    // the count of a built mesh.
    const int polygons = (Open(log), nav.PolygonCount());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        c.damage(bytes);
        std::ofstream(NavFile(), std::ios::binary | std::ios::trunc) << bytes;
        const NavPath path = Open(log);
        EXPECT_TRUE(log.ContainsPrefix("[E] Navigation mesh of scene \"level\": " + NavFile() + " is damaged: " + c.why))
            << (log.lines.empty() ? "" : log.lines[0]);
        // One fault gives one error: the building that follows must not log another.
        EXPECT_EQ(log.CountLevel('E'), 1);
        // The damaged file must leave no trace: the count is that of the mesh built without a
        // bake.
        EXPECT_EQ(nav.PolygonCount(), polygons);
        EXPECT_EQ(path.status, NavPathStatus::Complete);
    }
}

} // namespace
