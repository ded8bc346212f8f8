// Level devices: brick spawners and routes with their followers.
#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/RenderComponents.h"
#include "engine/scene/World.h"
#include "game/level/BrickMaker.h"
#include "game/level/Fllow.h"
#include "game/level/LevelComponents.h"
#include "game/level/LoopRoute.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using engine::GameObject;
using engine::Json;
using engine::Vec3;

namespace {

// A power of two, so clock and timer sums stay exact and check times fall on frames.
constexpr float kStep = 1.0f / 128;

// Each axis is compared on its own, so the points may lie up to about 1.7 times `tolerance` apart.
// The checks are non-fatal, so one call can report all three axes.
void ExpectVecNear(const Vec3& actual, const Vec3& expected, float tolerance, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// False if any component is NaN or infinite; NaN would otherwise slip through comparisons
// unnoticed.
bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Gives each test a fresh world over a temporary asset folder, with the render, physics and level
// components registered. Tests drive it by hand through `RunUntil` or `Step`, so nothing scans,
// refills or moves until a test asks for frames.
struct LevelTest : ::testing::Test {
    testsupport::TempDir assets;
    engine::AssetReader reader{assets.Path()};
    engine::ComponentRegistry registry;
    // Declared last and so destroyed first, while the reader and registry it was built from still
    // exist.
    std::unique_ptr<engine::World> world;

    LevelTest() {
        engine::RegisterRenderComponents(registry);
        engine::RegisterPhysicsComponents(registry);
        RegisterLevelComponents(registry);
        // Solid on purpose: the spawner must turn a restored brick into a trigger itself.
        Write("model/Brick.json", R"({"objects": [{"name": "Brick", "tag": "Brick",
            "components": [{"type": "BoxCollider", "isTrigger": false}]}]})");
        world = std::make_unique<engine::World>(reader, registry);
    }

    // An output stream does not create folders, so the parent path is made first. The temporary
    // stream closes at the end of its statement, which puts the text on disk before anything reads
    // it.
    void Write(const std::string& file, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(assets.File(file)).parent_path());
        std::ofstream(assets.File(file)) << text;
    }

    double Now() const { return world->Clock().time; }
    // Runs whole frames until the clock reaches `time`, overshooting by less than one frame: 1.3 s
    // is 166.4 frames, so it stops after 167, at about 1.305 s. The small slack keeps a target
    // already reached, such as 0.5 after 64 frames, from costing one more.
    void RunUntil(double time) {
        while (Now() < time - 1e-9) world->Step(kStep);
    }

    // Moves every root of the document into the active scene and returns the first, or null when
    // there are none. Other roots have to be looked up by name.
    GameObject* Build(const Json& document) {
        GameObject* first = nullptr;
        for (auto& root : world->Loader().BuildJson(document, "test.json")) {
            GameObject* o = world->ActiveScene().Adopt(std::move(root));
            if (!first) first = o;
        }
        return first;
    }

    // A spawner with bricks b0..b(n-1), each placed differently so a refill shows its slot.
    BrickMaker* MakeSpawner(int n, float loopTime, const std::string& name = "Maker") {
        GameObject* maker = world->CreateObject(name);
        maker->transform().SetPosition({100, 0, 50}); // local placement must not be world placement
        for (int i = 0; i < n; ++i) {
            // The names b0, b1 and so on set the original bricks apart from refills, which carry
            // the template's name "Brick".
            GameObject* b = world->CreateObject("b" + std::to_string(i), &maker->transform());
            b->SetTag("Brick");
            b->transform().SetLocalPosition(SlotPosition(i));
            b->transform().SetLocalEulerAngles({0, 10.0f * float(i), 5});
            b->transform().SetLocalScale({1, 1 + 0.1f * float(i), 0.5f});
        }
        // The scan waits for the first frame, so the children above are in place by then and the
        // `loopTime` set after the component is added is still the one checked.
        auto* spawner = maker->AddComponent<BrickMaker>();
        spawner->loopTime = loopTime;
        return spawner;
    }
    // Local x equals the slot number, which lets `SlotOf` read the slot back from a brick by
    // rounding: slot 3 sits at (3, 0.25, 1.5) and gives 3.
    static Vec3 SlotPosition(int i) { return {float(i), 0.25f, 0.5f * float(i)}; }
    static int SlotOf(const GameObject& brick) { return int(std::lround(brick.transform().LocalPosition().x)); }

    // Builds a route object whose waypoints are its own children. An empty optional becomes a null
    // reference without a child, keeping its place in the list. References are paths such as
    // "Quad/W0", so tests that build several routes in one world give each its own name.
    LoopRoute* MakeRoute(const std::string& name, const std::vector<std::optional<Vec3>>& waypoints, bool smooth) {
        Json children = Json::array(), refs = Json::array();
        for (std::size_t k = 0; k < waypoints.size(); ++k) {
            if (!waypoints[k]) {
                refs.push_back(nullptr);
                continue;
            }
            const Vec3 p = *waypoints[k];
            const std::string child = "W" + std::to_string(k);
            children.push_back(Json{{"name", child}, {"position", Json::array({p.x, p.y, p.z})}});
            refs.push_back(name + "/" + child);
        }
        Json route = Json::object();
        route["type"] = "LoopRoute";
        route["smoothRoute"] = smooth;
        route["waypoints"] = refs;
        Json object = Json::object();
        object["name"] = name;
        object["components"] = Json::array({route});
        object["children"] = children;
        return Build(Json{{"objects", Json::array({object})}})->GetComponent<LoopRoute>();
    }
};

// --- Brick spawner ---

TEST_F(LevelTest, FirstFrameScanTakesActiveBricksParentsFirst) {
    // B has no tag but its children are still searched; B2 is left out for being inactive itself,
    // and C1 for having an inactive parent although it is active. D comes before its child D1, and
    // both count.
    BrickMaker* spawner = Build(Json::parse(R"({"objects": [{"name": "Maker",
        "components": [{"type": "BrickMaker", "loopTime": 2}],
        "children": [
          {"name": "A", "tag": "Brick"},
          {"name": "B", "children": [{"name": "B1", "tag": "Brick"}, {"name": "B2", "tag": "Brick", "active": false}]},
          {"name": "C", "tag": "Brick", "active": false, "children": [{"name": "C1", "tag": "Brick"}]},
          {"name": "D", "tag": "Brick", "children": [{"name": "D1", "tag": "Brick"}]}
        ]}]})"))->GetComponent<BrickMaker>();
    ASSERT_NE(spawner, nullptr);
    EXPECT_EQ(spawner->BrickCount(), 0) << "nothing is scanned before the first frame";
    // Capturing starts before the first frame because that is when `loopTime` is checked.
    testsupport::LogCapture log;
    world->Step(kStep);

    std::vector<std::string> names;
    for (GameObject* b : spawner->Bricks()) names.push_back(b->Name());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B1", "D", "D1"}));
    EXPECT_EQ(spawner->BrickCount(), 4);
    EXPECT_EQ(spawner->loopTime, 2.0f) << "read from the file and accepted";
    EXPECT_EQ(log.CountLevel('E'), 0);
}

TEST_F(LevelTest, EmptySlotsRefillInSlotOrder0_04sApartAtTheirStartingPlacement) {
    BrickMaker* spawner = MakeSpawner(10, 1.0f);
    world->Step(kStep);
    // Handles, unlike plain pointers, compare equal to null once their object is destroyed, which
    // the last check of this test relies on.
    std::map<int, engine::Handle<GameObject>> taken;
    for (GameObject* b : spawner->Bricks()) taken[SlotOf(*b)] = b;

    RunUntil(0.5);
    // Taken in the order 5, 2, 9 and then 7, so that refills arriving as 2, 5, 7, 9 show the order
    // comes from the slots.
    spawner->CollBrick(taken[5].Get());
    spawner->CollBrick(taken[2].Get());
    spawner->CollBrick(taken[9].Get());
    world->Destroy(taken[7].Get()); // removed by other code: refilled all the same
    world->Step(kStep);
    EXPECT_EQ(spawner->BrickCount(), 6);

    // The check runs when a full second has accumulated; refills follow at k * 0.04 s.
    std::map<int, double> back;
    // Looks after every frame, and `try_emplace` keeps the first time a refill is seen in its
    // slot. The last one is due at 1.16 s, well before the loop ends.
    while (Now() < 1.3) {
        world->Step(kStep);
        for (GameObject* b : spawner->Bricks())
            if (b->Name() == "Brick") back.try_emplace(SlotOf(*b), Now());
    }
    ASSERT_EQ(back.size(), 4u);
    // The check at 1.0 s finds four empty slots, and the k-th of them is due at 1.0 + k * 0.04.
    // Each appears on the first frame at or after that: 1.04 s is frame 133.12, so it shows at
    // frame 134, about 1.047 s, within one step of the expected time.
    const std::vector<std::pair<int, double>> expected = {{2, 1.04}, {5, 1.08}, {7, 1.12}, {9, 1.16}};
    for (const auto& [slot, time] : expected) EXPECT_NEAR(back[slot], time, kStep) << "slot " << slot;

    EXPECT_EQ(spawner->BrickCount(), 10);
    const std::vector<GameObject*> bricks = spawner->Bricks();
    for (int i = 0; i < 10; ++i) {
        // Once all ten slots are full, the list index equals the slot number.
        GameObject* b = bricks[std::size_t(i)];
        EXPECT_EQ(SlotOf(*b), i) << "slot order";
        if (b->Name() != "Brick") continue;
        EXPECT_EQ(b->transform().Parent(), &spawner->transform()) << "a direct child, so racers find the spawner";
        ExpectVecNear(b->transform().LocalPosition(), SlotPosition(i), 1e-5f, "position of slot " + std::to_string(i));
        ExpectVecNear(b->transform().LocalEulerAngles(), {0, 10.0f * float(i), 5}, 1e-3f, "rotation");
        ExpectVecNear(b->transform().LocalScale(), {1, 1 + 0.1f * float(i), 0.5f}, 1e-6f, "scale");
        auto* box = b->GetComponent<engine::BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isTrigger());
    }
    for (int slot : {2, 5, 7, 9}) EXPECT_EQ(taken[slot], nullptr) << "the taken brick itself is gone";
}

TEST_F(LevelTest, LoopTimeBelowOneBecomesFiveWithItsLogLine) {
    // Each value is paired with its text in the log line: no trailing zeros, up to seven digits,
    // and a capital E with a two-digit exponent for the smallest.
    const std::vector<std::pair<float, std::string>> cases = {
        {0.0f, "0"}, {0.5f, "0.5"}, {-2.0f, "-2"}, {0.1f, "0.1"}, {0.1234567f, "0.1234567"}, {1e-6f, "1E-06"}};
    std::vector<BrickMaker*> spawners;
    for (const auto& c : cases) spawners.push_back(MakeSpawner(1, c.first));
    // The limit itself is accepted: 1 stays 1 and logs nothing.
    BrickMaker* exactlyOne = MakeSpawner(1, 1.0f);

    testsupport::LogCapture log;
    world->Step(kStep);
    EXPECT_EQ(log.CountLevel('E'), int(cases.size())) << "one line each, none for exactly 1";
    for (std::size_t k = 0; k < cases.size(); ++k) {
        EXPECT_TRUE(log.Contains("[E] 砖块制作器循环检测的时间太小，当前是" + cases[k].second + "! 被强制设置为5秒"))
            << cases[k].second;
        EXPECT_EQ(spawners[k]->loopTime, 5.0f);
    }
    EXPECT_EQ(exactlyOne->loopTime, 1.0f);

    // The replaced interval is the one that runs: a brick taken now is back just after 5 s.
    BrickMaker* fromZero = spawners[0];
    // Taken on the first frame, so the slot stays empty until the check at 5 s and fills 0.04 s
    // later, at about 5.04 s. The two times below lie on either side of that.
    fromZero->CollBrick(fromZero->Bricks().at(0));
    RunUntil(4.95);
    EXPECT_EQ(fromZero->BrickCount(), 0);
    RunUntil(5.1);
    EXPECT_EQ(fromZero->BrickCount(), 1);
    EXPECT_EQ(log.CountLevel('E'), int(cases.size())) << "logged on the first frame only";
}

TEST_F(LevelTest, CollBrickOfABrickInNoSlotOnlyDestroysIt) {
    BrickMaker* spawner = MakeSpawner(3, 1.0f);
    // The slots are fixed by this frame's scan, so a brick added afterwards gets none, even as a
    // tagged child of the spawner.
    world->Step(kStep);
    // A brick that came after the scan, and one that belongs nowhere near the spawner.
    engine::Handle<GameObject> late = world->CreateObject("late", &spawner->transform());
    late->SetTag("Brick");
    engine::Handle<GameObject> stray = world->CreateObject("stray");
    spawner->CollBrick(late.Get());
    spawner->CollBrick(stray.Get());
    world->Step(kStep);
    EXPECT_EQ(late, nullptr);
    EXPECT_EQ(stray, nullptr);
    // Neither brick counted towards a slot, so the three scanned ones are all that is reported,
    // before and after.
    EXPECT_EQ(spawner->BrickCount(), 3);
}

TEST_F(LevelTest, SupplyBrickOutsideTheSlotsLogsAndDoesNothing) {
    BrickMaker* spawner = MakeSpawner(3, 1.0f);
    world->Step(kStep);
    // Slots run from 0 to 2: one index just below, one just past the end, one far out. A new
    // capture each time makes the count one line per call.
    for (int index : {-1, 3, 1000}) {
        testsupport::LogCapture log;
        spawner->SupplyBrick(index);
        EXPECT_EQ(log.CountLevel('E'), 1) << index;
        // An unchanged child count shows that no brick was created and left outside the slots.
        EXPECT_EQ(spawner->transform().ChildCount(), 3u) << index;
        EXPECT_EQ(spawner->BrickCount(), 3) << index;
    }
}

TEST_F(LevelTest, RefillsStillPendingWhenTheSpawnerGoesDoNothing) {
    BrickMaker* spawner = MakeSpawner(5, 1.0f);
    world->Step(kStep);
    for (GameObject* b : spawner->Bricks()) spawner->CollBrick(b);
    RunUntil(1.0); // the check has just scheduled five refills
    // A timer back at zero proves the check ran on this very frame. The five refills are then due
    // from 1.04 to 1.20 s, so all of them are pending when the spawner is destroyed.
    ASSERT_EQ(spawner->makerTime, 0.0f);
    world->Destroy(&spawner->gameObject());

    testsupport::LogCapture log;
    // Runs past the last due time, 1.20 s, so every pending refill has had its chance to act.
    RunUntil(1.5);
    EXPECT_EQ(world->ActiveScene().FindWithTag("Brick"), nullptr);
    // The spawner was the only root, so an empty scene also rules out a refill that landed without
    // a parent.
    EXPECT_EQ(world->ActiveScene().RootCount(), 0u);
    EXPECT_EQ(log.CountLevel('E'), 0);
}

TEST_F(LevelTest, ShippedBrickTemplateIsATriggerBrickOfBrickSize) {
    // Reads the game's own assets instead of the temporary folder, where the fixture wrote a solid
    // brick under the same name.
    engine::AssetReader shipped(PAVERUN_SOURCE_ASSETS);
    engine::World game(shipped, registry);
    GameObject* brick = game.Instantiate("model/Brick");
    ASSERT_NE(brick, nullptr);
    EXPECT_EQ(brick->Tag(), "Brick");
    auto* box = brick->GetComponent<engine::BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isTrigger());
    // Extents are half sizes, hence the doubling.
    ExpectVecNear(box->bounds().extents * 2.0f, {0.8f, 0.2f, 0.4f}, 1e-5f, "collider size in the world");
}

// --- Routes and followers ---

const std::vector<std::optional<Vec3>> kSquare = {Vec3(0, 0, 0), Vec3(10, 0, 0), Vec3(10, 0, 10), Vec3(0, 0, 10)};
// Uneven sides and some height, about 42 units around, so mistakes that a flat square would hide
// by symmetry can show.
const std::vector<std::optional<Vec3>> kQuad = {Vec3(0, 0, 0), Vec3(10, 0, 0), Vec3(12, 1, 7), Vec3(-3, 0, 9)};

// Distance along the loop at each waypoint of an all-present route.
std::vector<float> ChordDistances(const std::vector<std::optional<Vec3>>& w) {
    // Returns one entry more than there are waypoints: the last closes the loop back to the first
    // and is the full length. `kQuad` gives about 0, 10, 17.3, 32.5 and 42.0. Every waypoint must
    // be present, as each is dereferenced.
    std::vector<float> d{0};
    for (std::size_t k = 0; k < w.size(); ++k) d.push_back(d.back() + glm::distance(*w[k], *w[(k + 1) % w.size()]));
    return d;
}

TEST_F(LevelTest, StraightSquareMapsAnyDistanceOntoTheLoop) {
    LoopRoute* route = MakeRoute("Square", kSquare, false);
    struct Case {
        float dist;
        Vec3 position, direction;
    };
    // A lap is 40 units, so 15, 55, -25 and 40015 all name this point: 55 is 15 plus one lap, -25
    // is 15 less one, 40015 is 15 plus a thousand. At a corner, as at 40 or -40, the direction is
    // that of the side starting there.
    const Vec3 midSecondSide(10, 0, 5);
    const std::vector<Case> cases = {
        {0, {0, 0, 0}, {1, 0, 0}},         {5, {5, 0, 0}, {1, 0, 0}},      {15, midSecondSide, {0, 0, 1}},
        {55, midSecondSide, {0, 0, 1}},    {-25, midSecondSide, {0, 0, 1}}, {40015, midSecondSide, {0, 0, 1}},
        {40, {0, 0, 0}, {1, 0, 0}},        {-40, {0, 0, 0}, {1, 0, 0}},     {-2, {0, 0, 2}, {0, 0, -1}},
        {38, {0, 0, 2}, {0, 0, -1}},       {25, {5, 0, 10}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        const BaseRoute::RoutePoint p = route->GetRoutePoint(c.dist);
        ExpectVecNear(p.position, c.position, 1e-3f, "position at " + std::to_string(c.dist));
        ExpectVecNear(p.direction, c.direction, 1e-3f, "direction at " + std::to_string(c.dist));
    }
    EXPECT_EQ(route->Length(), 40.0f);
}

TEST_F(LevelTest, SmoothRoutePassesThroughEveryWaypointAlongItsNeighbours) {
    LoopRoute* route = MakeRoute("Quad", kQuad, true);
    // Distances along a smooth route are measured over the straight lines between waypoints, not
    // over the curve, so these sums locate each waypoint exactly.
    const std::vector<float> at = ChordDistances(kQuad);
    const float length = at.back();
    const std::size_t n = kQuad.size();
    for (std::size_t k = 0; k < n; ++k) {
        const std::string what = "waypoint " + std::to_string(k);
        ExpectVecNear(route->GetRoutePosition(at[k]), *kQuad[k], 1e-3f, what);
        // Subtracting whole laps costs some float precision, hence the wider tolerance.
        ExpectVecNear(route->GetRoutePosition(at[k] - 3 * length), *kQuad[k], 1e-2f, what + " three laps back");
        // The tangent at a waypoint runs parallel to the line from its predecessor to its successor.
        const Vec3 chord = glm::normalize(*kQuad[(k + 1) % n] - *kQuad[(k + n - 1) % n]);
        // A dot product of 0.999 between unit vectors allows about 2.5 degrees of difference.
        EXPECT_GT(glm::dot(route->GetRoutePoint(at[k]).direction, chord), 0.999f) << what;
    }
    // Between waypoints the curve leaves the straight line.
    const Vec3 chordMiddle = (*kQuad[1] + *kQuad[2]) * 0.5f;
    EXPECT_GT(glm::distance(route->GetRoutePosition((at[1] + at[2]) / 2), chordMiddle), 0.1f);
}

TEST_F(LevelTest, DirectionIsUnitLengthAllAroundBothKindsOfRoute) {
    for (bool smooth : {false, true}) {
        LoopRoute* route = MakeRoute(smooth ? "Smooth" : "Straight", kQuad, smooth);
        // Covers more than a full lap on each side of zero. The step divides none of the sides
        // evenly, so samples fall at varied places, close to corners too.
        for (float d = -50; d < 100; d += 0.37f) {
            const BaseRoute::RoutePoint p = route->GetRoutePoint(d);
            ASSERT_NEAR(glm::length(p.direction), 1.0f, 1e-4f) << "smooth " << smooth << " at " << d;
            // A point slightly further on shows which way the route runs; a positive dot product
            // means the direction does not point backwards.
            const Vec3 ahead = route->GetRoutePosition(d + 0.1f) - p.position;
            ASSERT_GT(glm::dot(p.direction, ahead), 0.0f) << "smooth " << smooth << " at " << d;
        }
    }
}

TEST_F(LevelTest, FollowerRunsTheLoopFacingAheadAndIsBackAfterOneLap) {
    Build(Json::parse(R"({"objects": [
        {"name": "Route", "components": [{"type": "LoopRoute", "smoothRoute": false,
            "waypoints": ["Route/A", "Route/B", "Route/C", "Route/D"]}],
         "children": [{"name": "A", "position": [0, 0, 0]}, {"name": "B", "position": [10, 0, 0]},
                      {"name": "C", "position": [10, 0, 10]}, {"name": "D", "position": [0, 0, 10]}]},
        {"name": "Boat", "position": [7, 7, 7], "components": [{"type": "Fllow", "route": "Route", "speed": 5}]}]})"));
    // `Build` returned the route, the first root, so the boat is fetched by name.
    GameObject* boat = world->ActiveScene().FindObject("Boat");
    ASSERT_NE(boat, nullptr);

    // At speed 5 the boat has gone 5 units after 1 s, 15 after 3 s, which is halfway up the second
    // side, and 40 after 8 s, a full lap. Its own starting position plays no part.
    RunUntil(1.0);
    ExpectVecNear(boat->transform().Position(), {5, 0, 0}, 1e-4f, "after 1 s");
    ExpectVecNear(boat->transform().Forward(), {1, 0, 0}, 1e-4f, "facing along the first side");
    RunUntil(3.0);
    ExpectVecNear(boat->transform().Forward(), {0, 0, 1}, 1e-4f, "facing along the second side");
    RunUntil(8.0);
    ExpectVecNear(boat->transform().Position(), {0, 0, 0}, 1e-4f, "one 40-unit lap at speed 5");
}

TEST_F(LevelTest, RoutesThatCannotBeWalkedAnswerWithAFixedPointAndOneLogLine) {
    struct Case {
        std::string name;
        std::vector<std::optional<Vec3>> waypoints;
        // Left empty for "ThirdEmpty", where only finite answers and the single log line are
        // required.
        std::optional<Vec3> position; // the fixed answer, where the route has one
    };
    const std::vector<Case> cases = {
        {"None", {}, Vec3(0, 0, 0)},
        {"One", {Vec3(3, 1, 2)}, Vec3(3, 1, 2)},
        {"OnePlace", {Vec3(4, 0, 4), Vec3(4, 0, 4), Vec3(4, 0, 4)}, Vec3(4, 0, 4)},
        {"AllEmpty", {std::nullopt, std::nullopt}, Vec3(0, 0, 0)},
        {"FirstEmpty", {std::nullopt, Vec3(10, 0, 0), Vec3(10, 0, 10), Vec3(0, 0, 10)}, Vec3(0, 0, 0)},
        {"ThirdEmpty", {Vec3(0, 0, 0), Vec3(10, 0, 0), std::nullopt, Vec3(0, 0, 10)}, std::nullopt},
    };
    for (bool smooth : {false, true})
        for (const Case& c : cases) {
            const std::string name = c.name + (smooth ? "Smooth" : "Straight");
            // Starts before the route is built, so an error counts whether it is logged while
            // loading or on the first query.
            testsupport::LogCapture log;
            LoopRoute* route = MakeRoute(name, c.waypoints, smooth);
            // Fifteen queries in all, so a route that logged on each one would be caught.
            for (int round = 0; round < 3; ++round)
                for (float d : {0.0f, 7.5f, -3.0f, 40.0f, 1e6f}) {
                    const BaseRoute::RoutePoint p = route->GetRoutePoint(d);
                    // A loop of zero length invites a division by zero or the normalising of a
                    // zero vector, and the NaN would spread into whatever follows the route.
                    ASSERT_TRUE(Finite(p.position) && Finite(p.direction)) << name << " at " << d;
                    if (c.position) {
                        ExpectVecNear(p.position, *c.position, 1e-6f, name);
                        // Exactly zero, which stands for "no direction"; a follower can then keep
                        // the facing it has.
                        EXPECT_EQ(p.direction, Vec3(0.0f)) << name;
                    }
                }
            EXPECT_EQ(log.CountLevel('E'), 1) << name;
        }
}

TEST_F(LevelTest, FollowerWithoutAWalkableRouteStaysWhereItIs) {
    Build(Json::parse(R"({"objects": [
        {"name": "Route", "components": [{"type": "LoopRoute", "waypoints": ["Route/A"]}],
         "children": [{"name": "A", "position": [3, 1, 2]}]},
        {"name": "OnOnePoint", "position": [7, 7, 7], "rotation": [0, 30, 0],
         "components": [{"type": "Fllow", "route": "Route", "speed": 5}]},
        {"name": "NoRoute", "position": [7, 7, 7], "components": [{"type": "Fllow", "route": null, "speed": 5}]}]})"));
    // Starts after `Build`, so errors logged while the objects are loaded stay out of the count
    // below.
    testsupport::LogCapture log;
    RunUntil(1.0);
    GameObject* onOnePoint = world->ActiveScene().FindObject("OnOnePoint");
    // The follower is still placed on the route's fixed point; only turning is skipped, since the
    // direction there is zero. Without a route it does not move at all.
    ExpectVecNear(onOnePoint->transform().Position(), {3, 1, 2}, 1e-6f, "at the only waypoint");
    ExpectVecNear(onOnePoint->transform().EulerAngles(), {0, 30, 0}, 1e-3f, "keeps its facing");
    ExpectVecNear(world->ActiveScene().FindObject("NoRoute")->transform().Position(), {7, 7, 7}, 1e-6f, "unmoved");
    EXPECT_EQ(log.CountLevel('E'), 1) << "the follower without a route says so once, not every frame";
}

} // namespace
