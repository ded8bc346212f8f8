// Navigation: mesh building from surfaces, area masks, path queries and agents walking
// through World::Step on a small course built in code:
//
//        z
//   40   [ island B ]======+      lane (area 31): A east along z = 0, north along x = 20,
//          |               |      back west along z = 40 into B
//          | shortcut      |
//          | (area 4)      |      shortcut strip (area 4) straight from A to B along x = 0,
//          |               |      lying on both islands' edges
//    0   [ island A ]======+
//          0              20  x
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>

#include "engine/nav/NavAgent.h"
#include "engine/nav/NavComponents.h"
#include "engine/nav/NavSurface.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/render/MeshFilter.h"
#include "engine/scene/World.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

constexpr float kDt = 1.0f / 60.0f;
// Clears only the bit of area 4, the shortcut strip, so a path planned under this mask has to go
// round by the lane.
constexpr std::uint32_t kNoShortcut = kAllNavAreas & ~NavAreaBit(4);
// Both points lie 3 m past their island's centre, on the side away from the other island. The
// straight line between them is 46 m, the length the shortcut route should come to.
const Vec3 kStartA(0, 0, -3);
const Vec3 kGoalB(0, 0, 43);

// Distance in the ground plane. Height is left out because agents keep the y they were given,
// while points on the mesh have a height of their own.
float Flat(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }
// Heading in degrees, 0 along +z and 90 along +x, within -180 to 180. Differences between two
// headings therefore have to be wrapped before they are compared.
float Yaw(const Transform& t) { return glm::degrees(std::atan2(t.Forward().x, t.Forward().z)); }

// The test framework builds a new fixture for each test, so surfaces and agents do not carry over.
// Tests place boxes, call Rebuild to turn them into a mesh, then step the world, which runs the
// navigation system and moves the agents. The world is constructed from the asset reader and
// registry, so it has to be declared after them.
struct NavTest : ::testing::Test {
    AssetReader assets{"/nonexistent"};
    ComponentRegistry registry;
    World world{assets, registry};
    NavigationSystem nav;

    NavTest() { world.AddSystem(&nav); }
    // Members are destroyed in reverse order, nav before world. Without the removal the world
    // would still hold a pointer to a system that is gone while it is torn down itself.
    ~NavTest() override { world.RemoveSystem(&nav); }

    // A box surface; its top face is walkable.
    NavSurface* Box(const std::string& name, Vec3 center, Vec3 size, int area = NavSurface::kCourseArea) {
        GameObject* o = world.CreateObject(name);
        // The position is the middle of the box, so a box 1 m high placed at y = -0.5 has its
        // walkable top at y = 0, the height the tests use for their points.
        o->transform().SetPosition(center);
        auto* s = o->AddComponent<NavSurface>();
        s->size = size;
        s->area = area;
        return s;
    }

    // The pieces overlap so that the mesh joins up: the islands end at x = 5 while the lanes begin
    // at x = 4.5, and the north lane covers z = -0.5 to 40.5, taking in both corners. Moving or
    // shrinking one piece can cut the route.
    void BuildCourse(bool withShortcut = true) {
        Box("IslandA", {0, -0.5f, 0}, {10, 1, 10});
        Box("IslandB", {0, -0.5f, 40}, {10, 1, 10});
        Box("LaneOut", {12.5f, -0.5f, 0}, {16, 1, 1});
        Box("LaneNorth", {20, -0.5f, 20}, {1, 1, 41});
        Box("LaneIn", {12.5f, -0.5f, 40}, {16, 1, 1});
        // Reaches from z = 4 to 36, 1 m into each island. It is added last because of two level
        // surfaces the later one wins, so the overlaps belong to area 4 as well.
        if (withShortcut) Box("Shortcut", {0, -0.5f, 20}, {1, 1, 32}, 4);
        // A failed assertion here leaves only this helper; the test that called it is marked as
        // failed but runs on.
        ASSERT_TRUE(nav.Rebuild());
    }

    // At the default speed an agent covers 1/6 m in a step, and 720 degrees a second lets it turn
    // 12 degrees a step, so turning is over quickly in tests that are not about it.
    NavAgent* Agent(Vec3 at, std::uint32_t mask = kAllNavAreas, float speed = 10) {
        GameObject* o = world.CreateObject("Racer");
        o->transform().SetPosition(at);
        auto* a = o->AddComponent<NavAgent>();
        a->areaMask = mask;
        a->speed = speed;
        a->angularSpeed = 720;
        return a;
    }

    // Steps until the agent's path ends (or `maxFrames`), calling `each` after every step.
    int Run(NavAgent& agent, int maxFrames, const std::function<void(int)>& each = {}) {
        // Every step moves all agents in the world, but only the given one ends the loop. A result
        // equal to maxFrames normally means that its path had not ended in time. The callback also
        // runs after the step that ends the path, so it can see an agent without one.
        int frame = 0;
        while (agent.HasPath() && frame < maxFrames) {
            world.Step(kDt);
            if (each) each(frame);
            ++frame;
        }
        return frame;
    }

    bool OnMesh(const Vec3& p) {
        // The nearest mesh point may lie some way off, so finding one is not enough: it has to be
        // within 5 cm in the ground plane. No hit at all also counts as off the mesh.
        auto hit = nav.FindNearest(p);
        return hit && Flat(hit->position, p) < 0.05f;
    }
};

// --- Building ---

TEST_F(NavTest, LaterOrHigherSurfaceWinsWhereSurfacesOverlap) {
    struct Case {
        const char* name;
        bool stripFirst;
        float stripRaise;
        int expected;
    };
    // The cases separate the two rules. A level strip wins only by coming later; an earlier strip
    // wins only by being higher, here by 5 cm; with neither advantage the island keeps the
    // overlap.
    const Case cases[] = {
        {"strip after the island, level", false, 0.0f, 4},
        {"strip before the island, raised a little", true, 0.05f, 4},
        {"strip before the island, level", true, 0.0f, NavSurface::kCourseArea},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto strip = [&] { Box("Strip", {0, -0.5f + c.stripRaise, 0}, {1, 1, 10}, 4); };
        if (c.stripFirst) strip();
        Box("Island", {0, -0.5f, 0}, {10, 1, 10});
        if (!c.stripFirst) strip();
        ASSERT_TRUE(nav.Rebuild());
        EXPECT_EQ(nav.FindNearest({0, 0, 0})->area, c.expected);
        // The strip covers x = -0.5 to 0.5 only, so 3 m to the side the island must have kept its
        // own area.
        EXPECT_EQ(nav.FindNearest({3, 0, 0})->area, NavSurface::kCourseArea);
        // Counting down keeps the remaining indices valid even if a destroyed root leaves the list
        // at once. The old surfaces have to go, or they would take part in the next case's build.
        for (std::size_t i = world.ActiveScene().RootCount(); i-- > 0;) world.Destroy(world.ActiveScene().GetRoot(i));
        world.Step(kDt);
    }
}

TEST_F(NavTest, SurfacesFollowTheirTransformAndMesh) {
    // A long box turned a quarter turn about y lies along x; a scaled plane mesh is walkable.
    NavSurface* turned = Box("Turned", {0, -0.5f, 0}, {1, 1, 12}, 7);
    // After the turn and the centre offset the box covers x = -5 to 7. The checks below rely on
    // those ends: x = 6 is on it, x = -6 would be off it only with the offset going the right way,
    // and z = 5 is on it only if the turn was ignored.
    turned->transform().SetEulerAngles({0, 90, 0});
    turned->center = {0, 0, 1}; // local +z is world +x after the turn
    GameObject* plane = world.CreateObject("Plane");
    plane->transform().SetPosition({0, 2, 20});
    plane->transform().SetLocalScale({6, 1, 6});
    plane->AddComponent<MeshFilter>()->SetPrimitiveName("plane");
    auto* planeSurface = plane->AddComponent<NavSurface>();
    planeSurface->useMesh = true;
    planeSurface->area = 9;
    // Disabled and inactive surfaces are left out.
    Box("Disabled", {0, -0.5f, -20}, {4, 1, 4})->SetEnabled(false);
    Box("Inactive", {0, -0.5f, -30}, {4, 1, 4})->gameObject().SetActive(false);
    ASSERT_TRUE(nav.Rebuild());

    EXPECT_EQ(nav.FindNearest({6, 0, 0})->area, 7);
    EXPECT_FALSE(OnMesh({0, 0, 5})) << "the box must not lie along z";
    EXPECT_FALSE(OnMesh({-6, 0, 0})) << "the centre offset must shift it toward +x";
    auto onPlane = nav.FindNearest({2, 2, 22});
    ASSERT_TRUE(onPlane);
    EXPECT_EQ(onPlane->area, 9);
    EXPECT_NEAR(onPlane->position.y, 2.0f, 0.15f);
    // No other surface lies near these two places, so a hit could come only from a surface that
    // should have been left out.
    EXPECT_FALSE(OnMesh({0, 0, -20}));
    EXPECT_FALSE(OnMesh({0, 0, -30}));
}

TEST_F(NavTest, SceneWithoutSurfacesBuildsNothingAndAgentsStayPathless) {
    testsupport::LogCapture log;
    EXPECT_FALSE(nav.Rebuild());
    EXPECT_FALSE(nav.HasMesh());
    EXPECT_EQ(log.CountLevel('E'), 0) << "a menu scene has nothing to build";

    NavAgent* a = Agent({0, 0, 0});
    // A second agent shows that the error is counted per scene: both agents ask for a path and
    // fail, yet only one error is expected at the end.
    NavAgent* b = Agent({1, 0, 0});
    EXPECT_FALSE(a->SetDestination({5, 0, 5}));
    EXPECT_FALSE(b->SetDestination({5, 0, 5}));
    NavPath path;
    EXPECT_FALSE(a->CalculatePath({5, 0, 5}, path));
    EXPECT_EQ(path.status, NavPathStatus::Invalid);
    EXPECT_FALSE(a->SetPath(path));
    for (int i = 0; i < 5; ++i) world.Step(kDt);
    EXPECT_FALSE(a->HasPath());
    EXPECT_EQ(a->transform().Position(), Vec3(0, 0, 0));
    EXPECT_EQ(log.CountLevel('E'), 1) << "the missing mesh is reported once per scene";
}

TEST_F(NavTest, SurfacesThatYieldNothingWalkableLogAnError) {
    testsupport::LogCapture log;
    Box("Sliver", {0, -0.5f, 0}, {0.4f, 1, 0.4f}); // narrower than the edge margin on both sides
    GameObject* noMesh = world.CreateObject("NoMesh");
    // This object has no MeshFilter to take a mesh from. That gives an error naming the object,
    // besides the one for the scene whose surfaces left nothing to walk on.
    noMesh->AddComponent<NavSurface>()->useMesh = true;
    EXPECT_FALSE(nav.Rebuild());
    EXPECT_FALSE(nav.HasMesh());
    EXPECT_TRUE(log.ContainsPrefix("[E] NavSurface on \"NoMesh\""));
    EXPECT_TRUE(log.ContainsPrefix("[E] Navigation mesh of scene"));
    NavAgent* a = Agent({0, 0, 0});
    EXPECT_FALSE(a->SetDestination({0, 0, 0.1f}));
    world.Step(kDt);
}

// A surface whose world position overflows is left out, named; surfaces spread wider than
// one build holds fail the build with an error. Nothing crashes, and agents stay pathless.
TEST_F(NavTest, SurfacesBeyondWhatTheBuildHoldsAreRefusedWithAnError) {
    testsupport::LogCapture log;
    Box("IslandA", {0, -0.5f, 0}, {10, 1, 10});
    // The centre itself still fits in a float, but half the width on top gives 3.5e38, above the
    // limit of about 3.4e38. Checking the position alone would not catch it.
    Box("Overflow", {3e38f, 0, 0}, {1e38f, 1, 1}); // its corners lie past the largest float
    // One refused surface does not fail the build; the island still gives a mesh.
    EXPECT_TRUE(nav.Rebuild());
    EXPECT_EQ(log.CountLevel('E'), 1);
    EXPECT_TRUE(log.Contains("[E] NavSurface on \"Overflow\": its world position is not finite; surface left out"));

    // Far off; longer than a grid side (6553.6 m at 0.2 m cells); a larger area than the
    // grid's cells cover (16M cells: 4096 m square); higher than spans reach (819 m).
    for (const Vec3 at : {Vec3(1e38f, 0, 0), Vec3(0, 0, -8000), Vec3(5000, 0, 5000), Vec3(0, 900, 0)}) {
        SCOPED_TRACE(testing::PrintToString(std::vector<float>{at.x, at.y, at.z}));
        log.Clear();
        Transform& far = Box("Far", at, {10, 1, 10})->transform();
        // The island reaches from -5 to 5, so the cases span 8010 m along z, 5010 m along both x
        // and z (each side short enough, the area too large), and 900 m and more in height. The
        // first is far beyond all of these limits.
        EXPECT_FALSE(nav.Rebuild());
        // The build before the loop succeeded, so the first case also shows that a failed build
        // does not leave the earlier mesh in use.
        EXPECT_FALSE(nav.HasMesh());
        // The overflowing box is still in the scene and is reported again by each build; the
        // second error is about the span.
        EXPECT_EQ(log.CountLevel('E'), 2) << testing::PrintToString(log.lines);
        EXPECT_TRUE(log.ContainsPrefix("[E] Navigation mesh of scene \"\": the surfaces span "));
        // Back on top of the island, so that the next case fails because of its own box and not
        // this one.
        far.SetPosition({0, -0.5f, 0});
    }
    EXPECT_TRUE(nav.Rebuild()) << "surfaces moved back in build again";
    NavAgent* a = Agent({0, 0, 0});
    EXPECT_TRUE(a->SetDestination({3, 0, 3}));
}

TEST(NavSceneFile, SurfacesOfAnOpeningSceneBuildTheMesh) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.File("scenes"));
    // The stream is a temporary, closed at the end of this statement, so the file is complete on
    // disk before the scene is loaded.
    std::ofstream(dir.File("scenes/level.json")) << R"({ "objects": [
        { "name": "Island", "position": [0, -0.5, 0],
          "components": [ { "type": "NavSurface", "size": [10, 1, 10] } ] },
        { "name": "Strip", "position": [0, -0.5, 0],
          "components": [ { "type": "NavSurface", "size": [1, 1, 10], "area": 4, "center": [2, 0, 0] } ] },
        { "name": "Robot", "position": [-3, 0, -3],
          "components": [ { "type": "NavAgent", "speed": 5, "angularSpeed": 90, "stoppingDistance": 0.5,
                            "areaMask": 2147483664 } ] } ] })";
    AssetReader assets(dir.Path());
    ComponentRegistry registry;
    RegisterNavComponents(registry);
    World world(assets, registry);
    NavigationSystem nav;
    world.AddSystem(&nav);
    testsupport::LogCapture log;

    // The test never calls Rebuild: the system was added beforehand, and opening the scene has to
    // build the mesh by itself.
    ASSERT_TRUE(world.LoadScene("level"));
    EXPECT_TRUE(nav.HasMesh());
    EXPECT_GT(nav.PolygonCount(), 0);
    EXPECT_TRUE(log.ContainsPrefix("[I] Navigation mesh of scene \"level\": "));
    // The strip's object stands at x = 0 and only its center field moves it to x = 1.5 to 2.5, so
    // area 4 here shows that both fields were read.
    EXPECT_EQ(nav.FindNearest({2, 0, 0})->area, 4);

    auto* agent = world.ActiveScene().FindObject("Robot")->GetComponent<NavAgent>();
    EXPECT_EQ(agent->speed, 5.0f);
    EXPECT_EQ(agent->angularSpeed, 90.0f);
    EXPECT_EQ(agent->stoppingDistance, 0.5f);
    // The file's 2147483664 is 2^31 + 2^4. It is above the largest signed 32-bit number, so it
    // must be read as unsigned to keep bit 31.
    EXPECT_EQ(agent->areaMask, NavAreaBit(31) | NavAreaBit(4));
    EXPECT_TRUE(agent->SetDestination({3, 0, 3}));
    world.RemoveSystem(&nav);
}

// --- Paths ---

TEST_F(NavTest, AreaMaskChoosesBetweenLaneAndShortcut) {
    BuildCourse();
    NavPath viaLane, viaShortcut;
    EXPECT_TRUE(nav.CalculatePath(kStartA, kGoalB, kNoShortcut, viaLane));
    EXPECT_TRUE(nav.CalculatePath(kStartA, kGoalB, kAllNavAreas, viaShortcut));
    EXPECT_EQ(viaLane.status, NavPathStatus::Complete);
    // The lane goes about 20 m east, 40 m north and 20 m back, less what is saved by cutting
    // corners, while the strip takes about 46 m. The limits of 70 and 50 tell the two apart with
    // room to spare.
    EXPECT_GT(viaLane.Length(), 70.0f);
    EXPECT_LT(viaShortcut.Length(), 50.0f);
    EXPECT_NEAR(Flat(viaLane.corners.front(), kStartA), 0.0f, 0.01f);
    EXPECT_NEAR(Flat(viaLane.corners.back(), kGoalB), 0.0f, 0.01f);
    NavPath none;
    EXPECT_FALSE(nav.CalculatePath(kStartA, kGoalB, NavAreaBit(4), none)) << "the islands are not in area 4";

    // Agents walk their routes side by side.
    NavAgent* careful = Agent(kStartA, kNoShortcut);
    NavAgent* daring = Agent(kStartA + Vec3(1, 0, 0), kAllNavAreas);
    ASSERT_TRUE(careful->SetDestination(kGoalB));
    ASSERT_TRUE(daring->SetDestination(kGoalB));
    EXPECT_NEAR(careful->RemainingDistance(), viaLane.Length(), 0.5f);
    float carefulMaxX = 0, daringMaxX = 0;
    bool carefulOverWater = false, daringMidStrip = false;
    // Waiting for the careful agent is enough: its route is the longer one and both walk at the
    // same speed, so the daring one arrives first.
    Run(*careful, 1200, [&](int) {
        const Vec3 c = careful->transform().Position(), d = daring->transform().Position();
        carefulMaxX = std::max(carefulMaxX, c.x);
        daringMaxX = std::max(daringMaxX, d.x);
        carefulOverWater |= std::abs(c.x) < 1 && c.z > 10 && c.z < 30;
        // The window is 2 m long and a step covers 1/6 m, so an agent walking the strip is seen in
        // it about a dozen times and cannot step over it.
        daringMidStrip |= std::abs(d.x) < 0.5f && std::abs(d.z - 20) < 1;
    });
    EXPECT_FALSE(careful->HasPath());
    EXPECT_FALSE(daring->HasPath());
    EXPECT_LT(Flat(careful->transform().Position(), kGoalB), 0.01f);
    EXPECT_LT(Flat(daring->transform().Position(), kGoalB), 0.01f);
    EXPECT_GT(carefulMaxX, 19.0f);
    EXPECT_FALSE(carefulOverWater);
    EXPECT_TRUE(daringMidStrip);
    EXPECT_LT(daringMaxX, 5.0f);
}

TEST_F(NavTest, UnreachableTargetsGiveNoUsablePath) {
    BuildCourse();
    Box("LoneIsland", {40, -0.5f, -20}, {6, 1, 6});
    ASSERT_TRUE(nav.Rebuild());
    NavAgent* a = Agent(kStartA);

    NavPath toLoneIsland, intoWater;
    // The call returns false, but the path still holds corners for the part that can be walked.
    // Callers have to look at the result or the status, not at whether corners are present.
    EXPECT_FALSE(a->CalculatePath({40, 0, -20}, toLoneIsland));
    EXPECT_EQ(toLoneIsland.status, NavPathStatus::Partial);
    EXPECT_FALSE(toLoneIsland.corners.empty());
    // This target is 25 m from the island's edge with no mesh around it, so the path is Invalid
    // with no corners, unlike the Partial one toward an island that exists but is cut off.
    EXPECT_FALSE(a->CalculatePath({0, 0, -30}, intoWater));
    EXPECT_EQ(intoWater.status, NavPathStatus::Invalid);
    EXPECT_TRUE(intoWater.corners.empty());
    EXPECT_FALSE(a->SetPath(intoWater));
    EXPECT_FALSE(a->HasPath());
    EXPECT_FALSE(a->SetDestination({0, 0, -30}));

    // A path planned on a mesh that has since been rebuilt is refused too.
    NavPath good;
    ASSERT_TRUE(a->CalculatePath(kGoalB, good));
    // The surfaces have not changed, yet the path is refused: it belongs to the mesh it was
    // planned on, and a new build means planning again.
    ASSERT_TRUE(nav.Rebuild());
    EXPECT_FALSE(a->SetPath(good));
    ASSERT_TRUE(a->CalculatePath(kGoalB, good));
    EXPECT_TRUE(a->SetPath(good));
    EXPECT_TRUE(a->HasPath());
    EXPECT_EQ(a->Destination(), kGoalB);
}

// --- Agents ---

TEST_F(NavTest, AgentCrossesTheLaneToItsDestination) {
    BuildCourse(false);
    for (float stoppingDistance : {0.0f, 2.0f}) {
        SCOPED_TRACE(stoppingDistance);
        NavAgent* a = Agent(kStartA + Vec3(0, 0.9f, 0)); // height belongs to physics
        a->stoppingDistance = stoppingDistance;
        ASSERT_TRUE(a->SetDestination(kGoalB));
        EXPECT_EQ(a->Destination(), kGoalB);
        float lastRemaining = a->RemainingDistance();
        EXPECT_GT(lastRemaining, 70.0f);
        Vec3 last = a->transform().Position();
        bool offMesh = false, tooFast = false, height = false, remainingGrew = false;
        // 1200 frames allow 200 m at this speed, more than twice the route, so running out of
        // frames means the agent got stuck.
        const int frames = Run(*a, 1200, [&](int) {
            const Vec3 p = a->transform().Position();
            offMesh |= !OnMesh(p);
            tooFast |= Flat(p, last) > a->speed * kDt + 1e-3f;
            // An exact comparison on purpose: the agent must not write the height at all, not even
            // a value close to it.
            height |= p.y != 0.9f;
            remainingGrew |= a->HasPath() && a->RemainingDistance() > lastRemaining + 1e-3f;
            lastRemaining = a->RemainingDistance();
            last = p;
        });
        EXPECT_LT(frames, 1200);
        EXPECT_FALSE(offMesh) << "walked over water";
        EXPECT_FALSE(tooFast);
        EXPECT_FALSE(height);
        EXPECT_FALSE(remainingGrew);
        // With a stopping distance of 2 the agent ends 2 m before the goal on its last straight
        // leg. The path then counts as finished, so the remaining distance is 0 and not 2.
        EXPECT_NEAR(Flat(a->transform().Position(), kGoalB), stoppingDistance, 0.02f);
        EXPECT_EQ(a->RemainingDistance(), 0.0f);
        const Vec3 end = a->transform().Position();
        world.Step(kDt);
        EXPECT_EQ(a->transform().Position(), end) << "a finished path leaves the agent standing";
        world.Destroy(&a->gameObject());
        world.Step(kDt);
    }
}

TEST_F(NavTest, StopKeepsTheAgentInPlaceAndResumeContinues) {
    BuildCourse(false);
    NavAgent* a = Agent(kStartA);
    ASSERT_TRUE(a->SetDestination(kGoalB));
    for (int i = 0; i < 30; ++i) world.Step(kDt);
    a->SetStopped(true);
    EXPECT_TRUE(a->IsStopped());
    const Vec3 held = a->transform().Position();
    for (int i = 0; i < 30; ++i) world.Step(kDt);
    EXPECT_EQ(a->transform().Position(), held);
    EXPECT_TRUE(a->HasPath());

    a->SetStopped(false);
    world.Step(kDt);
    // The first step after resuming covers a full step's length, so the agent neither speeds up
    // gradually nor catches up on the time it stood.
    EXPECT_NEAR(Flat(a->transform().Position(), held), a->speed * kDt, 1e-3f) << "on from where it stood";
    Run(*a, 1200);
    EXPECT_LT(Flat(a->transform().Position(), kGoalB), 0.01f);
}

TEST_F(NavTest, DisabledAgentDoesNothingAndKeepsItsSpeed) {
    BuildCourse(false);
    NavAgent* a = Agent(kStartA);
    ASSERT_TRUE(a->SetDestination(kGoalB));
    a->SetEnabled(false);
    a->speed = 12; // a racer that moves itself still keeps its speed here
    const Vec3 held = a->transform().Position();
    for (int i = 0; i < 10; ++i) world.Step(kDt);
    EXPECT_EQ(a->transform().Position(), held);
    EXPECT_EQ(a->speed, 12.0f);
    a->SetEnabled(true);
    world.Step(kDt);
    // At the new speed a step is 0.2 m, against 0.167 m at the old one, so the tolerance of 1 mm
    // tells them apart. No new destination is set: the path outlasts being disabled.
    EXPECT_NEAR(Flat(a->transform().Position(), held), 12 * kDt, 1e-3f);
}

TEST_F(NavTest, MovedByCodeTheAgentContinuesFromTheNewPosition) {
    BuildCourse(false);
    struct Case {
        const char* name;
        int framesBefore;
        std::function<void(NavAgent&)> move;
    };
    // The cases differ in how far the agent ends up from its path: the teleport comes after about
    // 40 m of walking, the shove is 0.36 m, about two steps' worth, and the run adds up to 3 m
    // along each axis in small moves.
    const Case cases[] = {
        // A portal while running: from the far lane back onto island A.
        {"teleport", 240, [](NavAgent& a) { a.transform().SetPosition({-3, 0, 3}); }},
        // A shove sideways on the island, short enough to be followed along the mesh.
        {"shove", 10, [](NavAgent& a) { a.transform().Translate({-0.3f, 0, 0.2f}); }},
        // A run of its own while stopped, in small steps, then resumed.
        {"own run while stopped", 10,
         [this](NavAgent& a) {
             // Stopped first, so that the steps below leave the moving to the test while the
             // system still sees each new position.
             a.SetStopped(true);
             for (int i = 0; i < 20; ++i) {
                 a.transform().Translate({-0.15f, 0, 0.15f});
                 world.Step(kDt);
             }
             a.SetStopped(false);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavAgent* a = Agent(kStartA);
        ASSERT_TRUE(a->SetDestination(kGoalB));
        for (int i = 0; i < c.framesBefore; ++i) world.Step(kDt);
        c.move(*a);
        const Vec3 placed = a->transform().Position();
        world.Step(kDt);
        // An agent pulled back to the place it had on its old path would move much further than
        // one step allows.
        EXPECT_LE(Flat(a->transform().Position(), placed), a->speed * kDt + 1e-3f) << "must not snap back";
        EXPECT_TRUE(a->HasPath());
        bool offMesh = false;
        Run(*a, 1500, [&](int) { offMesh |= !OnMesh(a->transform().Position()); });
        EXPECT_FALSE(offMesh);
        EXPECT_LT(Flat(a->transform().Position(), kGoalB), 0.01f);
        world.Destroy(&a->gameObject());
        world.Step(kDt);
    }
}

TEST_F(NavTest, ClosingAnAreaThePathCrossesReroutes) {
    BuildCourse();
    NavAgent* a = Agent(kStartA, kAllNavAreas);
    ASSERT_TRUE(a->SetDestination(kGoalB));
    for (int i = 0; i < 10; ++i) world.Step(kDt); // still on island A, heading for the strip
    // Only the mask changes; no destination is set again, so the agent itself has to notice that
    // its path crosses a closed area.
    a->areaMask = kNoShortcut;
    bool overWater = false;
    Run(*a, 1500, [&](int) {
        const Vec3 p = a->transform().Position();
        overWater |= std::abs(p.x) < 1 && p.z > 8 && p.z < 32;
    });
    EXPECT_FALSE(overWater);
    EXPECT_LT(Flat(a->transform().Position(), kGoalB), 0.01f);

    // Opening it again and handing over a freshly planned path takes the shortcut.
    a->transform().SetPosition(kStartA);
    // The mask has to be opened before the path is calculated, since the agent's CalculatePath
    // takes no mask of its own and would otherwise plan round by the lane again.
    a->areaMask = kAllNavAreas;
    a->ResetPath();
    EXPECT_FALSE(a->HasPath());
    NavPath path;
    ASSERT_TRUE(a->CalculatePath(kGoalB, path));
    ASSERT_TRUE(a->SetPath(path));
    const int frames = Run(*a, 1500);
    // Frames times step times speed is the distance walked. The strip takes about 276 frames for
    // 46 m; the lane, at over 70 m, would need more than 420.
    EXPECT_LT(frames * kDt * a->speed, 50.0f);
}

TEST_F(NavTest, TurningRespectsAngularSpeed) {
    Box("Field", {0, -0.5f, 0}, {40, 1, 40});
    ASSERT_TRUE(nav.Rebuild());
    struct Case {
        const char* name;
        float startYaw;
        Vec3 target;
        float finalYaw;
    };
    const Case cases[] = {
        {"quarter turn to the right", 0, {15, 0, 0}, 90},
        {"half turn", 180, {0, 0, 15}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavAgent* a = Agent({0, 0, 0}, kAllNavAreas, 4);
        a->angularSpeed = 90;
        a->transform().SetEulerAngles({0, c.startYaw, 0});
        ASSERT_TRUE(a->SetDestination(c.target));
        float yaw = Yaw(a->transform());
        bool tooFast = false;
        // 150 frames are 2.5 s. The half turn needs 2 s at 90 degrees a second, so the heading has
        // settled, while 10 m of the 15 m are walked and the path is still running.
        for (int i = 0; i < 150; ++i) {
            world.Step(kDt);
            const float now = Yaw(a->transform());
            // The limit is 1.5 degrees a step. The remainder wraps the difference: going from
            // 179.5 to -179 gives -358.5, which becomes 1.5.
            tooFast |= std::abs(std::remainder(now - yaw, 360.0f)) > 90 * kDt + 1e-3f;
            // Only the quarter turn has one right direction; for the half turn either way round is
            // equally short, so it is not checked.
            if (i == 0 && c.startYaw == 0) {
                EXPECT_GT(std::remainder(now - yaw, 360.0f), 0.0f) << "positive yaw turns +z toward +x";
            }
            yaw = now;
        }
        EXPECT_FALSE(tooFast);
        EXPECT_NEAR(std::remainder(yaw - c.finalYaw, 360.0f), 0.0f, 0.01f);
        // It walks the path while turning: well on its way toward the target.
        EXPECT_LT(Flat(a->transform().Position(), c.target), 15.0f - 4 * 150 * kDt + 0.01f);
        world.Destroy(&a->gameObject());
        world.Step(kDt);
    }
}

} // namespace
