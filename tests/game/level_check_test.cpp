// The level check's reading of a course: water crossings weighed against the bricks before
// them, what lies off the course, shortcut strips, and scenes that repeat a course.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/nav/NavigationSystem.h"
#include "game/race/CourseFingerprint.h"
#include "game/race/LevelCheck.h"
#include "support/RaceFixture.h"
#include "tools/CourseBuilder.h"

namespace {

using Json = nlohmann::ordered_json;

struct LevelCheckTest : ::testing::Test, testsupport::RaceFixture {
    // Opens `scene` under a name of its own (the world keeps a scene it read by its name).
    engine::Scene& Open(const std::string& name, const Json& scene) {
        const std::string file = name + std::to_string(++_opened);
        WriteScene(file, scene.dump());
        EXPECT_TRUE(world->LoadScene(file)) << name;
        return world->ActiveScene();
    }

private:
    int _opened = 0;
};

// The cases are written as straight courses: islands 16 wide one after another along +z from
// z 0, water between them; spawners, props and portals at [x, z from the island's start].
// This turns one into the course language with everything where that layout puts it.
Json Straight(const char* text) {
    const Json old = Json::parse(text);
    Json islands = Json::array(), links = Json::array(), portals = Json::array();
    std::vector<std::pair<double, double>> spans; // each island's start z and length
    double z = 0;
    for (const Json& s : old.at("segments")) {
        if (s.contains("water")) {
            z += s["water"].get<double>();
            continue;
        }
        const double length = s["island"].get<double>();
        const std::string name = "i" + std::to_string(spans.size());
        Json island{{"name", name}, {"at", {0, z + length / 2}}, {"size", {16, length}}};
        for (const char* key : {"spawners", "props"})
            if (s.contains(key)) {
                Json placed = s[key];
                for (Json& at : placed) at[at.size() - 1] = at.back().get<double>() - length / 2;
                island[key] = placed;
            }
        if (!spans.empty())
            links.push_back({{"name", "w" + std::to_string(spans.size() - 1)}, {"from", "i" + std::to_string(spans.size() - 1)},
                             {"to", name}, {"width", 12}});
        islands.push_back(island);
        spans.emplace_back(z, length);
        z += length;
    }
    const auto local = [&](int island, double x, double zz) { return Json::array({x, zz - spans[island].second / 2}); };
    for (const Json& p : old.value("portals", Json::array()))
        portals.push_back({{"island", "i" + std::to_string(p["island"].get<int>())},
                           {"at", local(p["island"], p["at"][0], p["at"][1])},
                           {"exit", {{"island", "i" + std::to_string(p["to"][0].get<int>())},
                                     {"at", local(p["to"][0], p["to"][1], p["to"][2])}}}});
    const int last = int(spans.size()) - 1;
    Json course{{"islands", islands},
                {"links", links},
                {"start", {{"island", "i0"}, {"at", {0, 0}}}},
                {"finish", {{"island", "i" + std::to_string(last)}, {"at", {0, spans[last].second / 2 - 8}},
                            {"platforms", old.value("platforms", 5)}}}};
    if (!portals.empty()) course["portals"] = portals;
    for (const Json& c : old.value("shortcuts", Json::array()))
        course["shortcuts"].push_back({{"link", "w" + std::to_string(c["gap"].get<int>())}});
    return course;
}

Json Built(const char* course) { return BuildScene(Straight(course)); }

Json& Object(Json& scene, const std::string& name) {
    for (Json& o : scene["objects"])
        if (o.value("name", "") == name) return o;
    ADD_FAILURE() << "no object " << name;
    static Json none;
    return none;
}

Json Piece(const char* piece, const std::string& name, Json position) {
    return Json{{"template", piece}, {"name", name}, {"position", std::move(position)}};
}

// A ground piece of `width` x `length` centred on (x, z).
Json Ground(const std::string& name, double x, double z, double width, double length) {
    Json o = Piece("course/Island", name, {x, 0, z});
    o["components"] = Json::array({Json{{"type", "BoxCollider"}, {"size", {width, 1, length}}},
                                   Json{{"type", "NavSurface"}, {"size", {width, 1, length}}}});
    o["overrides"] = Json{{"Ground", Json{{"scale", {width, 1, length}}}}};
    return o;
}

// A lane over water from x0 to x1 at depth z (turned so that its local z runs along x).
Json LaneAcross(const std::string& name, double x0, double x1, double z) {
    Json o = Piece("course/Lane", name, {(x0 + x1) / 2, 0, z});
    o["rotation"] = {0, 90, 0};
    o["components"] = Json::array({Json{{"type", "NavSurface"}, {"size", {4, 1, std::abs(x1 - x0)}}}});
    return o;
}

std::string Joined(const std::vector<std::string>& problems) {
    std::string all;
    for (const std::string& p : problems) all += p + "\n";
    return all;
}

// Each gap costs a brick a unit and a little more at the normal paving pace; the bricks
// before it are those of every island reached without it.
TEST_F(LevelCheckTest, EachWaterGapMustBePayableWithTheBricksLyingBeforeIt) {
    struct Case {
        const char* what;
        const char* course;
        const char* problem; // empty: none
    } cases[] = {
        {"11 units take exactly the 12 bricks of the one spawner",
         R"({"grid": 4, "segments": [{"island": 30, "spawners": [[0, 12]]}, {"water": 11}, {"island": 30}]})", ""},
        {"12 units take one brick more",
         R"({"grid": 4, "segments": [{"island": 30, "spawners": [[0, 12]]}, {"water": 12}, {"island": 30}]})",
         "Lane0 (12.0 units of water) needs 13 bricks but only 12 can be gathered before it"},
        {"the second gap counts the bricks of both islands before it",
         R"({"grid": 4, "segments": [{"island": 30, "spawners": [[0, 12]]}, {"water": 8},
             {"island": 30, "spawners": [[0, 12]]}, {"water": 23}, {"island": 30}]})", ""},
        {"and no more",
         R"({"grid": 4, "segments": [{"island": 30, "spawners": [[0, 12]]}, {"water": 8},
             {"island": 30, "spawners": [[0, 12]]}, {"water": 24}, {"island": 30}]})",
         "Lane1 (24.0 units of water) needs 25 bricks but only 24 can be gathered before it"},
        {"bricks beyond a gap do not pay for it",
         R"({"grid": 4, "segments": [{"island": 30}, {"water": 8}, {"island": 30, "spawners": [[0, 12]]}]})",
         "Lane0 (8.0 units of water) needs 9 bricks but only 0 can be gathered before it"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> problems = CheckWaterCrossings(Open("gap", Built(c.course)));
        EXPECT_EQ(Joined(problems), *c.problem ? std::string(c.problem) + "\n" : "") << c.what;
    }
}

// The start island forks: straight over Lane0 to the finish, or east over the wide Lane1 to
// an island that Lane2 joins to the finish island. A wide dead-end lane west lies on no way.
Json Fork(int spawnersOnStart) {
    Json scene = Built(R"({"grid": 4, "platforms": 1,
        "segments": [{"island": 30, "spawners": [[0, 12]]}, {"water": 10}, {"island": 30}]})");
    Object(scene, "Island1") = Ground("Island1", 8, 55, 32, 30); // x -8..24, z 40..70
    Json& objects = scene["objects"];
    objects.push_back(Ground("Island2", 36, 35, 16, 70));         // x 28..44
    objects.push_back(LaneAcross("Lane1", 8, 28, 10));            // 20 units
    objects.push_back(LaneAcross("Lane2", 28, 24, 60));           // 4 units
    objects.push_back(Ground("Island3", -36, 15, 16, 30));        // x -44..-28, nothing on it
    objects.push_back(LaneAcross("Lane3", -8, -28, 20));          // 20 units, to no finish
    for (int i = 1; i < spawnersOnStart; ++i)
        objects.push_back(Piece("course/BrickSpawner", "Spawner0_" + std::to_string(i), {0, 0, 4.0 + 8 * i}));
    return scene;
}

TEST_F(LevelCheckTest, EveryWayOfAForkIsWeighedAndADeadEndIsNoWay) {
    EXPECT_EQ(Joined(CheckWaterCrossings(Open("fork", Fork(1)))),
              "Lane1 (20.0 units of water) needs 21 bricks but only 12 can be gathered before it\n")
        << "the straight way is fine, the other is not";
    EXPECT_EQ(Joined(CheckCourse(Open("fork", Fork(2)), systems->nav)), "") << "24 bricks pay for either way";
}

TEST_F(LevelCheckTest, SpawnersPropsAndPortalsMustLieOnTheCourseRobotsRun) {
    const char* course = R"({"grid": 4, "platforms": 1, "portals": [{"island": 0, "at": [4, 20], "to": [1, 0, 10]}],
        "segments": [{"island": 30, "spawners": [[0, 12]], "props": [["Shoes", -4, 20]]}, {"water": 10}, {"island": 30}]})";
    struct Case {
        const char* what;
        void (*edit)(Json&);
        const char* problem;
    } cases[] = {
        {"as built", [](Json&) {}, ""},
        {"a spawner in the water", [](Json& s) { Object(s, "Spawner0_0")["position"] = {30, 0, 12}; },
         "spawner \"Spawner0_0\" is not on the navigation mesh"},
        {"a prop on an island no lane reaches",
         [](Json& s) {
             s["objects"].push_back(Ground("Island5", 40, 15, 16, 30));
             Object(s, "Prop0_0")["position"] = {40, 0, 15};
         },
         "prop \"Prop0_0\" cannot be reached from the start grid over the course"},
        {"a portal sending racers into the water", [](Json& s) { Object(s, "Portal0Exit")["position"] = {40, 0, 50}; },
         "the exit of portal \"Portal0\" is not on the navigation mesh"},
    };
    for (const Case& c : cases) {
        Json scene = Built(course);
        c.edit(scene);
        const std::vector<std::string> problems = CheckCourseReach(Open("reach", scene), systems->nav);
        EXPECT_EQ(Joined(problems), *c.problem ? std::string(c.problem) + "\n" : "") << c.what;
    }
}

TEST_F(LevelCheckTest, AShortcutStripMustSpanWaterBetweenTwoLands) {
    Json scene = Built(R"({"grid": 4, "platforms": 1, "shortcuts": [{"gap": 0}],
        "segments": [{"island": 30, "spawners": [[0, 12]]}, {"water": 10}, {"island": 30}]})");
    EXPECT_EQ(Joined(CheckShortCutStrips(Open("strip", scene), systems->nav)), "");
    Object(scene, "ShortCut0")["position"] = {0, 0.05, 15};
    EXPECT_EQ(Joined(CheckShortCutStrips(Open("strip", scene), systems->nav)),
              "shortcut \"ShortCut0\" does not lie over water between two land masses\n");
}

// With its lane gone the gap is spanned by the shortcut strip alone: robots, kept off it,
// have no way from the grid, though one that entered the strip would reach the finish.
TEST_F(LevelCheckTest, AGapOnlyAShortcutSpansLeavesTheRobotsNoWay) {
    Json scene = Built(R"({"grid": 2, "platforms": 1, "shortcuts": [{"gap": 0}],
        "segments": [{"island": 30, "spawners": [[0, 12]]}, {"water": 10}, {"island": 30}]})");
    Json& objects = scene["objects"];
    objects.erase(std::find_if(objects.begin(), objects.end(), [](const Json& o) { return o.value("name", "") == "Lane0"; }));
    engine::Scene& level = Open("nolane", scene);
    std::string everySlot;
    for (int i = 0; i < 16; ++i)
        everySlot += "no path over the course from start slot \"Slot" + std::to_string(i) + "\" to the end point\n";
    EXPECT_EQ(Joined(CheckLevel(level, &systems->nav)), everySlot);
    EXPECT_EQ(Joined(CheckWaterCrossings(level)), "no way over the lanes and portals leads from the start land to the finish land\n");
    EXPECT_EQ(Joined(CheckShortCutStrips(level, systems->nav)), "");
}

TEST_F(LevelCheckTest, ASceneRepeatingACourseOrItsShapeIsNamed) {
    const char* course = R"({"grid": 4, "platforms": 1,
        "segments": [{"island": 30, "spawners": [[0, 12]]}, {"water": 10}, {"island": 30}]})";
    std::vector<std::pair<std::string, CourseSignature>> scenes;
    const auto sign = [&](const std::string& name, const Json& scene) { scenes.emplace_back(name, SignCourse(Open(name, scene))); };
    sign("first", Built(course));
    Json reordered = Built(course);
    std::reverse(reordered["objects"].begin(), reordered["objects"].end());
    Object(reordered, "Spawner0_0")["position"] = {0.1, 0, 12.1}; // within the rounding
    sign("reordered", reordered);
    Json moved = Built(course);
    Object(moved, "Spawner0_0")["position"] = {3, 0, 20};
    sign("moved", moved);
    sign("longer", Built(R"({"grid": 4, "platforms": 1,
        "segments": [{"island": 30, "spawners": [[0, 12]]}, {"water": 11}, {"island": 30}]})"));
    const std::vector<std::string> problems = SameCourses(scenes);
    ASSERT_EQ(problems.size(), 2u) << Joined(problems);
    EXPECT_EQ(problems[0], "scene \"reordered\" is the same course as scene \"first\"");
    EXPECT_EQ(problems[1].rfind("scene \"moved\" has the same shape as scene \"first\" (2 land masses; ", 0), 0u) << problems[1];
}

} // namespace
