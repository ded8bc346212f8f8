// The course builder: what it refuses, and where its pieces land on turned courses.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/Files.h"
#include "support/TempDir.h"
#include "tools/CourseBuilder.h"

namespace {

using Json = nlohmann::ordered_json;

// Three islands in a row, the last turned; one spawner, a ball, a portal.
const char* const kCourse = R"({
  "islands": [
    {"name": "a", "at": [0, 0], "size": [16, 30], "spawners": [[0, 4]]},
    {"name": "b", "at": [0, 40], "size": [16, 30]},
    {"name": "c", "at": [4, 80], "yaw": -20, "size": [16, 30]}],
  "links": [{"name": "ab", "from": "a", "to": "b"}, {"name": "bc", "from": "b", "to": "c"}],
  "balls": [{"island": "b", "route": [[-3, -3], [3, -3], [3, 3]]}],
  "portals": [{"island": "a", "at": [4, 8], "exit": {"island": "b", "at": [0, -6]}}],
  "start": {"island": "a", "at": [0, -3]},
  "finish": {"island": "c", "at": [0, 6]}
})";

// One way to break the sample course, and the error it must lead to.
struct Refusal {
    const char* what;
    // Changes a fresh copy of kCourse in place, so cases cannot affect one another.
    std::function<void(Json&)> spoil;
    const char* message; // after "levels/7.json: "
};

TEST(CourseBuilder, RefusesAFaultyCourseNamingTheFileAndThePlace) {
    // The unspoiled course has to build, or a refusal below could come from the sample itself and
    // not from the change a case makes.
    ASSERT_NO_THROW(BuildScene(Json::parse(kCourse), "levels/7.json"));
    // The numbers follow from kCourse, where each island reaches 8 units to the sides and 15 along
    // its length from its centre. Moving b to z 20 makes it span 5 to 35, into a's -15 to 15. A
    // waypoint at x 9 is 1 unit past b's side, and a tree at x 12 is 4 past it. A finish at z 12
    // has only 3 units of island left ahead of it.
    const std::vector<Refusal> cases = {
        {"overlapping islands", [](Json& c) { c["islands"][1]["at"] = {0, 20}; }, R"(islands[1] "b": overlaps islands[0] "a")"},
        {"a gap no stack paves", [](Json& c) { c["islands"][2]["at"] = {4, 100}; },
         R"(links[1] "bc": a gap of 29 units is wider than a stack can pave (at most 24))"},
        {"a grid off the start island", [](Json& c) { c["start"]["slots"] = 40; }, R"(start: grid slot 20 stands off islands[0] "a")"},
        {"an unknown prop", [](Json& c) { c["islands"][1]["props"] = {{"Rocket", 0, 0}}; },
         R"(islands[1] "b" props[0]: unknown prop "Rocket")"},
        {"a portal without an exit", [](Json& c) { c["portals"][0].erase("exit"); }, R"(portals[0]: a portal needs an "exit")"},
        {"a link to a missing island", [](Json& c) { c["links"][0]["to"] = "nowhere"; },
         R"(links[0] "ab": names a missing island "nowhere")"},
        {"a ball waypoint in open water", [](Json& c) { c["balls"][0]["route"][1] = {9, -3}; },
         R"(balls[0] route[1]: lies in the water off any island or bridge)"},
        {"an unknown key", [](Json& c) { c["islands"][1]["sise"] = {8, 8}; }, R"(islands[1] "b": unknown key "sise")"},
        {"an unknown key at the top", [](Json& c) { c["segments"] = Json::array(); }, R"(unknown key "segments")"},
        {"a shortcut over a missing link", [](Json& c) { c["shortcuts"] = {{{"link", "cd"}}}; },
         R"(shortcuts[0]: names a missing link "cd")"},
        {"water crossed from a raised shore", [](Json& c) { c["islands"][1]["height"] = 1; },
         R"(links[0] "ab": water is crossed between shores at height 0 only)"},
        {"a link running over a third island", [](Json& c) { c["links"][1]["from"] = "a"; },
         R"(links[1] "bc": the way across runs over islands[1] "b")"},
        {"a ramp too steep", [](Json& c) {
             // A rise of 3 over 10 units is 0.3 per unit, twice the limit. With b raised, its
             // links would break the rule that water is crossed only between shores at height 0,
             // so a single link from a to c replaces both.
             c["islands"][1]["height"] = 3;
             c["links"] = {{{"name", "ac"}, {"from", "a"}, {"to", "c"}, {"fromAt", {-7, 14}}, {"toAt", {-7, -14}}}};
             c["ramps"] = {{{"at", {0, 20}}, {"width", 6}, {"length", 10}, {"from", 0}, {"to", 3}}};
         }, "ramps[0]: rises 3 over 10 units: steeper than a racer climbs (at most 0.15 per unit)"},
        {"a podium off the finish island", [](Json& c) { c["finish"]["at"] = {0, 12}; }, R"(finish: podium stand 4 stands off islands[2] "c")"},
        {"unknown scenery", [](Json& c) { c["islands"][1]["scenery"] = {{"add", {{"Palace", 0, 0}}}}; },
         R"(islands[1] "b" scenery add[0]: unknown scenery "Palace")"},
        {"scenery off its island", [](Json& c) { c["islands"][1]["scenery"] = {{"add", {{"Tree", 12, 0}}}}; },
         R"(islands[1] "b" scenery add[0]: stands off the island)"},
        {"a density below 0", [](Json& c) { c["scenery"] = {{"density", -1}}; }, R"(scenery: "density" cannot be below 0)"},
    };
    for (const Refusal& r : cases) {
        // Parsed anew for each case, since spoil edits the course it is given.
        Json course = Json::parse(kCourse);
        r.spoil(course);
        try {
            BuildScene(course, "levels/7.json");
            // Reached only when nothing was thrown, which means the faulty course was accepted.
            ADD_FAILURE() << r.what << ": built";
        } catch (const CourseFailure& e) {
            const std::string expected = std::string("levels/7.json: ") + r.message;
            // Only the start of the message is compared, so a case may leave out what follows. A
            // message shorter than expected still fails, because substr then returns all of it.
            EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected) << r.what;
        }
    }
}

// A rectangle on the ground seen from above, used to ask whether a point lies on an island, lane
// or strip.
struct Piece {
    double x, z, yaw, halfW, halfL; // centre, yaw in degrees, half extents
    // Turns the offset from the centre into the piece's own axes, then compares it with the half
    // extents; a point on the edge counts as inside. At yaw 90 a point 5 units along world x gives
    // lx = 0 and lz = 5, so it is measured against the length.
    bool Contains(double px, double pz) const {
        const double r = yaw * M_PI / 180, dx = px - x, dz = pz - z;
        const double lx = dx * std::cos(r) - dz * std::sin(r), lz = dx * std::sin(r) + dz * std::cos(r);
        return std::abs(lx) <= halfW && std::abs(lz) <= halfL;
    }
};

// Looks through the scene's top-level objects only, not their children, and returns a reference
// into `scene`, which must outlive it. A missing name fails the test and yields a null value.
const Json& Named(const Json& scene, const std::string& name) {
    for (const Json& o : scene["objects"])
        if (o.value("name", "") == name) return o;
    // Static, so that the reference returned for a missing name stays valid.
    static const Json none;
    ADD_FAILURE() << "no " << name;
    return none;
}

// The turn about the vertical axis in degrees; an object without a rotation is unturned.
double Yaw(const Json& o) { return o.contains("rotation") ? o["rotation"][1].get<double>() : 0; }

// Builds the footprint from the x and z sizes of the component named by `sizeOf`, which the object
// must have. The object's scale is not applied, so a caller measuring a scaled object must
// multiply it in. Positions are read as they stand, which suits top-level objects but not children
// placed relative to a parent.
Piece PieceOf(const Json& o, const char* sizeOf = "BoxCollider") {
    Json size;
    for (const Json& c : o["components"])
        if (c["type"] == sizeOf) size = c["size"];
    return {o["position"][0].get<double>(), o["position"][2].get<double>(), Yaw(o), size[0].get<double>() / 2,
            size[2].get<double>() / 2};
}

// Between turned islands the lane runs shore to shore along the line of the anchors: each end
// just onto its shore, open water just inside it.
TEST(CourseBuilder, ALaneBetweenTurnedIslandsMeetsBothShores) {
    Json course = Json::parse(kCourse);
    // Turning b while c keeps its yaw of -20 leaves no two facing shores parallel, and the anchor
    // set off b's centre line makes the lane cross at a slant. A builder that measured only along
    // z would miss the shores here.
    course["islands"][1]["yaw"] = 35;
    course["links"][1]["fromAt"] = {5, 10};
    const Json scene = BuildScene(course);
    const Piece b = PieceOf(Named(scene, "Island1")), c = PieceOf(Named(scene, "Island2"));
    const Piece lane = PieceOf(Named(scene, "Lane1"), "NavSurface");
    // The lane's heading as a unit vector, matching the length axis in Piece::Contains: yaw 0
    // points along z, yaw 90 along x.
    const double r = lane.yaw * M_PI / 180, hx = std::sin(r), hz = std::cos(r);
    const auto along = [&](double d) { return std::pair{lane.x + hx * d, lane.z + hz * d}; };
    // Negative distances lead towards b and positive ones towards c, so this is the near end,
    // pulled 0.05 inwards.
    const auto [bx, bz] = along(-lane.halfL + 0.05);
    const auto [cx, cz] = along(lane.halfL - 0.05);
    EXPECT_TRUE(b.Contains(bx, bz)) << "the near end lies on the near shore";
    EXPECT_TRUE(c.Contains(cx, cz)) << "the far end lies on the far shore";
    // Land at 0.05 from each end and water at 0.4 together bound how far the lane may reach onto a
    // shore: more than 0.05 but less than 0.4.
    for (double d : {-lane.halfL + 0.4, 0.0, lane.halfL - 0.4}) {
        const auto [x, z] = along(d);
        EXPECT_FALSE(b.Contains(x, z) || c.Contains(x, z)) << "water at " << d;
    }
    // The centres of b and c are about 40 units apart, since they differ by 4 and 40, so a lane
    // drawn between centres would be twice this limit.
    EXPECT_LT(lane.halfL * 2, 20) << "across the water, not centre to centre";
}

// A shortcut beside a lane's middle spans the water under its own line: there the shores of
// turned islands lie nearer or further than at the lane's middle.
TEST(CourseBuilder, AShortcutBesideTheLaneReachesBothShores) {
    Json course = Json::parse(kCourse);
    course["islands"][1]["yaw"] = 35;
    // Both sides are tried because the shores are not parallel: the water is wider on one side of
    // the lane and narrower on the other, so one length cannot fit both.
    for (double offset : {-4.0, 4.0}) {
        // The outer braces make an array, the next pair the one object in it, and the inner pairs
        // its keys. Assigning replaces the strip of the previous round.
        course["shortcuts"] = {{{"link", "bc"}, {"offset", offset}, {"width", 3}}};
        const Json scene = BuildScene(course);
        const Piece b = PieceOf(Named(scene, "Island1")), c = PieceOf(Named(scene, "Island2"));
        const Json& strip = Named(scene, "ShortCut0");
        Piece s = PieceOf(strip);
        // The strip's length is its collider size times its z scale, which PieceOf leaves out.
        s.halfL *= strip["scale"][2].get<double>();
        const double r = s.yaw * M_PI / 180;
        const auto at = [&](double d) { return std::pair{s.x + std::sin(r) * d, s.z + std::cos(r) * d}; };
        // The signs are the reverse of the lane test's: a strip stops at the water's edge instead
        // of reaching onto land. Land 0.05 beyond each end and water 0.05 inside it pin both ends
        // to within 0.05 of the shores.
        const auto [nearX, nearZ] = at(-s.halfL - 0.05);
        const auto [farX, farZ] = at(s.halfL + 0.05);
        EXPECT_TRUE(b.Contains(nearX, nearZ) && c.Contains(farX, farZ)) << "shore just beyond each end, offset " << offset;
        for (double d : {-s.halfL + 0.05, s.halfL - 0.05}) {
            const auto [x, z] = at(d);
            EXPECT_FALSE(b.Contains(x, z) || c.Contains(x, z)) << "water just inside each end, offset " << offset;
        }
    }
}

// The finish stands turned to its island; the line, the podium and the score platforms all
// follow that way, the platforms over open water beyond the island's end.
TEST(CourseBuilder, TheFinishPlatformsContinueInTheFinishDirection) {
    const Json scene = BuildScene(Json::parse(kCourse));
    const Json& end = Named(scene, "LevelEnd");
    // The course gives the finish no yaw, so this one comes from island c.
    EXPECT_DOUBLE_EQ(Yaw(end), -20);
    const Piece c = PieceOf(Named(scene, "Island2"));
    const double r = -20 * M_PI / 180, ex = end["position"][0].get<double>(), ez = end["position"][2].get<double>();
    double last = 0;
    // The platforms are found by their order: the fourth child of LevelEnd holds them, and the
    // third holds the podium stands read below. Reordering those children in the builder breaks
    // this test.
    for (const Json& platform : end["children"][3]["children"]) {
        // Child positions are relative to LevelEnd, so z is the distance past the line in the
        // finish direction, whatever the yaw.
        const double x = platform["position"][0].get<double>(), z = platform["position"][2].get<double>();
        EXPECT_EQ(x, 0) << "straight ahead of the line";
        EXPECT_GT(z, last + 4) << "each further on, water between";
        // Contains works in world coordinates, so the distance ahead is first turned by the yaw
        // and added to the finish's position.
        EXPECT_FALSE(c.Contains(ex + std::sin(r) * z, ez + std::cos(r) * z)) << "beyond the island";
        last = z;
    }
    // Fails if there were no platforms, in which case the loop would have checked nothing.
    EXPECT_GT(last, 0);
    // The finish is at z 6 on an island reaching to 15, which leaves 9 units ahead: 8.5 is still
    // on land and 9.5 is not.
    EXPECT_TRUE(c.Contains(ex + std::sin(r) * 8.5, ez + std::cos(r) * 8.5)) << "the run-out to the island's end";
    EXPECT_FALSE(c.Contains(ex + std::sin(r) * 9.5, ez + std::cos(r) * 9.5));
    const Json& first = end["children"][3]["children"][0]["position"];
    // The leading 9 is that same run-out from the line to the island's end.
    EXPECT_NEAR(first[2].get<double>(), 9 + 2.5 + 2, 0.05) << "one gap beyond the island's end";
    for (const Json& stand : end["children"][2]["children"]) {
        const double x = stand["position"][0].get<double>(), z = stand["position"][2].get<double>();
        // The stands also have a sideways offset, so this is the full turn from local to world,
        // the inverse of the one in Piece::Contains.
        EXPECT_TRUE(c.Contains(ex + x * std::cos(r) + z * std::sin(r), ez - x * std::sin(r) + z * std::cos(r)));
    }
}

// Scenery is drawn from the course's own seed, so a scene always looks the same, and keeps
// off every place racers run, stock up or wait: the lanes, the spawners, the grid.
TEST(CourseBuilder, SceneryIsTheSameEveryBuildAndKeepsClearOfTheWays) {
    Json course = Json::parse(kCourse);
    course["scenes"] = {"7"};
    course["scenery"] = {{"density", 5}}; // crowded, so any piece that may stray does
    const Json scene = BuildScene(course);
    // Compares whole scenes, so any draw that depended on something other than the course would
    // show up.
    EXPECT_EQ(scene, BuildScene(course)) << "the same course, the same scene";
    std::vector<Piece> lanes; // with their landings on each shore
    for (const char* name : {"Lane0", "Lane1"}) {
        lanes.push_back(PieceOf(Named(scene, name), "NavSurface"));
        // Adds 2 units at each end, so the ground where racers step on and off a lane is checked
        // as well as the lane.
        lanes.back().halfL += 2;
    }
    const Json& spawner = Named(scene, "Spawner0_0")["position"];
    const Json& start = Named(scene, "LevelStart")["position"];
    int onLand = 0, far = 0;
    for (const Json& piece : Named(scene, "Scenery")["children"]) {
        const std::string kind = piece["template"];
        const double x = piece["position"][0].get<double>(), z = piece["position"][2].get<double>();
        // Far islands are counted apart and skip the distance checks, which are meant for pieces
        // near the ways.
        if (kind == "course/FarIsland") {
            ++far;
            continue;
        }
        // Adds 1 for a piece standing at height 0, the height of all three islands in this course.
        onLand += piece["position"][1].get<double>() == 0;
        for (const Piece& lane : lanes) EXPECT_FALSE(lane.Contains(x, z)) << kind << " on a lane at " << x << ", " << z;
        EXPECT_GT(std::hypot(x - spawner[0].get<double>(), z - spawner[2].get<double>()), 3) << kind << " at the spawner";
        EXPECT_GT(std::hypot(x - start[0].get<double>(), z - start[2].get<double>()), 3) << kind << " on the grid";
    }
    EXPECT_GT(onLand, 4) << "the islands get scenery";
    // The course sets a density but no "farIslands", so this is the builder's own number.
    EXPECT_EQ(far, 6) << "far islands by default";
    course["scenes"] = {"8"};
    EXPECT_NE(BuildScene(course), scene) << "another scene, another draw";
    // Both have to be 0: far islands are set apart from the density, and one of them would be
    // enough to bring the Scenery object back.
    course["scenery"] = {{"density", 0}, {"farIslands", 0}};
    const Json bare = BuildScene(course);
    for (const Json& o : bare["objects"]) EXPECT_NE(o.value("name", ""), "Scenery") << "none when asked for none";
}

// Scenery only shows: a piece that collided or carried a nav surface would change the race
// and the robots' navigation.
TEST(CourseBuilder, SceneryPiecesHaveNothingToTouch) {
    // A std::function, since the lambda has to call itself to reach children at any depth.
    std::function<void(const Json&, const std::string&)> check = [&](const Json& o, const std::string& file) {
        for (const Json& c : o.value("components", Json::array())) {
            const std::string type = c["type"];
            // A list of what is allowed, not of what is banned, so a new kind of component fails
            // here until someone decides that it only shows.
            EXPECT_TRUE(type == "MeshFilter" || type == "MeshRenderer" || type == "TextMesh") << file << ": " << type;
        }
        for (const Json& child : o.value("children", Json::array())) check(child, file);
    };
    for (const char* name : {"Tree", "Pine", "Bush", "Flowers", "Rock", "FarIsland", "FinishGate", "PodiumStep", "SlotMark"}) {
        const std::string file = std::string(PAVERUN_COURSE_PIECES) + "/" + name + ".json";
        const Json t = Json::parse(testsupport::ReadBytes(file));
        // With exactly one root object, checking the first covers the whole template.
        ASSERT_EQ(t["objects"].size(), 1u) << file;
        check(t["objects"][0], file);
    }
}

// levelbuild builds every course in memory first: a faulty one writes none of its scenes and
// is named; the good ones are written all the same. Two files making one scene is a fault of
// the second.
TEST(CourseBuilder, LevelbuildWritesNothingForAFaultyCourse) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.File("levels"));
    std::filesystem::create_directories(dir.File("scenes"));
    Json good = Json::parse(kCourse), bad = Json::parse(kCourse);
    good["scenes"] = {"1"};
    // Two scenes from one faulty course, to show that neither is written.
    bad["scenes"] = {"2", "3"};
    bad["links"][0]["to"] = "nowhere";
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // tool reads it.
    std::ofstream(dir.File("levels/1.json")) << good.dump();
    std::ofstream(dir.File("levels/2.json")) << bad.dump();
    // The same sound course now also claims scene 1, which levels/1.json makes already. The whole
    // file is refused for it, so scene 4 must not appear either.
    good["scenes"] = {"4", "1"};
    std::ofstream(dir.File("levels/3.json")) << good.dump();
    const std::string log = dir.File("log.txt");
    // The exit code is 1 even though one course was good and its scene was written. The errors go
    // to a file so that they can be read afterwards.
    EXPECT_EQ(testsupport::ExitCodeOf(std::string(PAVERUN_LEVELBUILD) + " " + dir.File("levels") + " " + dir.File("scenes") +
                                      " 2>" + log),
              1);
    EXPECT_TRUE(std::filesystem::exists(dir.File("scenes/1.json")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("scenes/2.json")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("scenes/3.json")));
    EXPECT_FALSE(std::filesystem::exists(dir.File("scenes/4.json")));
    EXPECT_NE(testsupport::ReadBytes(log).find("2.json: links[0] \"ab\": names a missing island \"nowhere\""), std::string::npos)
        << testsupport::ReadBytes(log);
    EXPECT_NE(testsupport::ReadBytes(log).find("3.json: scenes: \"1\" is made by"), std::string::npos);
}

} // namespace
