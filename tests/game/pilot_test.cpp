// The autopilot on a real level, pressing through the same pointer a finger uses: its
// answers to the revive offer land even though it was steering when the offer opened; and
// it reads what is ahead from the road, so a course that does not run along +z plays alike.
#include <gtest/gtest.h>

#include <fstream>
#include <algorithm>
#include <functional>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/ads/ScriptedAdNetwork.h"
#include "engine/nav/NavSurface.h"
#include "engine/nav/NavigationSystem.h"
#include "game/pilot/Autopilot.h"
#include "game/race/LevelEnd.h"
#include "game/race/ScoreEnd.h"
#include "game/race/GameMgr.h"
#include "game/pilot/CourseProgress.h"
#include "game/racers/Player.h"
#include "game/screens/UIMgr.h"
#include "game/services/AdMgr.h"
#include "support/RaceFixture.h"
#include "tools/CourseBuilder.h"

namespace {

// One network for the whole suite: the game's ad manager lives as long as the process and
// drops the ads of one test's network when the next test starts it again.
struct ScriptedAds {
    engine::ScriptedAdNetwork& network = Network();
    static engine::ScriptedAdNetwork& Network() {
        static engine::ScriptedAdNetwork shared;
        return shared;
    }
};

// Bases are built in order: the network is there before the session that talks to it.
struct PilotTest : ::testing::Test, ScriptedAds, testsupport::RaceFixture {
    PilotTest() : RaceFixture(&network) {
        network.loads = engine::ScriptedOutcome::Succeed;
        network.shows = engine::ScriptedOutcome::Succeed; // every ad is watched to its end
        AdMgr::Instance().Init();
    }

    void Fly(Autopilot& pilot) {
        engine::Input::BeginFrame();
        pilot.Drive(*world);
        world->Step(1 / 60.0f);
    }
    // Flies until the race is on (the pilot taps the start); false if it never starts.
    bool FlyToTheStart(Autopilot& pilot) {
        for (int i = 0; i < 900 && !(GameMgr::Instance && GameMgr::Instance->gameState == GameState::Play); ++i) Fly(pilot);
        return GameMgr::Instance && GameMgr::Instance->gameState == GameState::Play;
    }
};

// A pilot that only races: no store, no prop ad, a fall ends the race. With `exact`, it also
// reads the water as it is, keeps to the way and fills up however long it takes.
Autopilot::Shares RaceOnly(bool exact = false) {
    Autopilot::Shares shares;
    shares.storeVisit = shares.propAd = shares.reviveAd = 0;
    shares.reviveDecline = 1;
    if (exact) {
        shares.waterMisjudgement = 0;
        shares.lineWander = 0;
        shares.leastPatience = shares.mostPatience = 1e9f;
    }
    return shares;
}

// Five islands and four gaps in a straight line along +z (tests/data/straight-course.json), the
// ground the courses below are bent from.
nlohmann::json StraightCourse() {
    std::ifstream file(std::string(PAVERUN_TEST_DATA) + "/straight-course.json");
    return nlohmann::json::parse(BuildScene(nlohmann::ordered_json::parse(file)).dump());
}

// The straight course turned a quarter round about the start: the course runs along +x, not +z. With
// `staggered`, the middle score platforms stand off to alternate sides of the sprint's line.
std::string TurnedCourse(bool staggered = false) {
    nlohmann::json scene = StraightCourse();
    bool course = false; // the camera, the controller and the canvas stay as they are
    for (auto& o : scene["objects"]) {
        course = course || o.value("name", "") == "Island0";
        if (!course) continue;
        if (o.contains("position")) {
            const auto p = o["position"];
            o["position"] = {p[2], p[1], -p[0].get<double>()};
        }
        o["rotation"] = {0, 90, 0};
    }
    const std::function<void(nlohmann::json&)> stagger = [&](nlohmann::json& objects) {
        for (auto& o : objects) {
            const std::string name = o.value("name", "");
            if (name == "Score1" || name == "Score3") o["position"][0] = 4.5;
            if (name == "Score2") o["position"][0] = -4.5;
            if (o.contains("children")) stagger(o["children"]);
        }
    };
    if (staggered) stagger(scene["objects"]);
    return scene.dump();
}

TEST_F(PilotTest, AnswersTheReviveOfferWhileItsSteeringFingerIsDown) {
    struct Case {
        const char* name;
        float reviveAd, reviveDecline;
        bool revived;
    };
    for (const Case c : {Case{"take the ad", 1, 0, true}, Case{"decline", 0, 1, false}}) {
        SCOPED_TRACE(c.name);
        Autopilot::Shares shares;
        shares.storeVisit = shares.propAd = 0;
        shares.reviveAd = c.reviveAd;
        shares.reviveDecline = c.reviveDecline;
        Autopilot pilot(3, shares);
        ASSERT_TRUE(world->LoadScene("1"));
        for (int i = 0; i < 900 && !(GameMgr::Instance && GameMgr::Instance->gameState == GameState::Play &&
                                     engine::Input::PointerHeld());
             ++i)
            Fly(pilot);
        ASSERT_TRUE(engine::Input::PointerHeld()) << "the pilot steers";
        Player& player = *GameMgr::Instance->player.Get();

        // Into the first water gap, the finger still down.
        engine::GameObject* gap = world->ActiveScene().FindObject("Lane0");
        ASSERT_NE(gap, nullptr);
        player.transform().SetPosition(gap->transform().Position() + engine::Vec3(0, -2, 0));
        for (int i = 0; i < 30 && !UIMgr::Instance->HasUI("ReviveUI"); ++i) Fly(pilot);
        ASSERT_TRUE(UIMgr::Instance->HasUI("ReviveUI"));
        ASSERT_TRUE(engine::Input::PointerHeld());
        for (int i = 0; i < 120 && UIMgr::Instance->HasUI("ReviveUI"); ++i) Fly(pilot);

        EXPECT_FALSE(UIMgr::Instance->HasUI("ReviveUI")) << "answered well before the offer runs out";
        EXPECT_EQ(player.isRevive, c.revived);
        EXPECT_EQ(player.roleState, c.revived ? RoleState::PLAY : RoleState::DIE);
        EXPECT_EQ(UIMgr::Instance->HasUI("BalanceUI"), !c.revived);
        const Autopilot::Activity& a = pilot.GetActivity();
        EXPECT_EQ(a.reviveOffers, 1);
        EXPECT_EQ(a.reviveAdRequests, c.revived ? 1 : 0);
        EXPECT_EQ(a.revivesDeclined, c.revived ? 0 : 1);
    }
}

// The straight course folded into a hairpin: up the first island, across its water onto a wide island,
// and back down a second leg beside the first, 10 units of water apart, to a finish beside
// the start. The second leg's spawners are near by air and far by road.
std::string HairpinCourse() {
    nlohmann::json scene = StraightCourse();
    const auto size = [](nlohmann::json& island, double x, double z) {
        for (auto& c : island["components"]) c["size"] = {x, 1, z};
        island["overrides"]["Ground"]["scale"] = {x, 1, z};
    };
    nlohmann::json kept = nlohmann::json::array();
    for (auto& o : scene["objects"]) {
        const std::string name = o.value("name", "");
        if (name == "Lane2" || name == "Island3" || name == "Lane3" || name == "Island4" ||
            name.starts_with("Spawner3_"))
            continue;
        auto& p = o["position"];
        if (name == "Island1") {
            p = {13, 0, 65};
            size(o, 42, 30);
        } else if (name == "Lane1") {
            p = {26, 0, 45.5};
            o["rotation"] = {0, 180, 0};
        } else if (name == "Island2" || name.starts_with("Spawner2_") || name == "Prop2_0") {
            p = {26 - p[0].get<double>(), 0, 130 - p[2].get<double>()}; // the leg back down
        } else if (name == "LevelEnd") {
            o["position"] = {26, 0, 3}; // the end point, facing back down the second leg
            o["rotation"] = {0, 180, 0};
        } else if (name == "Water") {
            p = {13, -0.8, 40};
            o["scale"] = {200, 3, 200};
        }
        if (o["position"].is_null()) o.erase("position");
        kept.push_back(o);
    }
    scene["objects"] = kept;
    return scene.dump();
}

TEST_F(PilotTest, OnAHairpinItKeepsToTheRoadAndFinishes) {
    WriteScene("hairpin", HairpinCourse());
    Autopilot pilot(3, RaceOnly(true));
    ASSERT_TRUE(world->LoadScene("hairpin"));
    ASSERT_TRUE(FlyToTheStart(pilot));
    Player& player = *GameMgr::Instance->player.Get();
    // Up the first leg, never out over the water toward the other leg's bricks.
    float widest = 0;
    for (int i = 0; i < 60 * 15 && player.transform().Position().z < 41; ++i) {
        Fly(pilot);
        widest = std::max(widest, player.transform().Position().x);
    }
    EXPECT_GE(player.transform().Position().z, 41) << "reached the first water";
    EXPECT_LT(widest, 8.5f) << "kept to the first island";

    // Down the second leg too it only goes on: never back by road more than a brick's reach.
    const engine::NavigationSystem& nav = *engine::NavigationSystem::Current();
    const engine::Vec3 goal = GameMgr::Instance->levelEnd->endPoint->transform().Position();
    float nearest = CourseProgress::kUnreachable, back = 0;
    for (int i = 0; i < 60 * 90 && !UIMgr::Instance->HasUI("BalanceUI"); ++i) {
        Fly(pilot);
        const float remaining = CourseProgress::Remaining(nav, player.transform().Position(), goal);
        if (remaining >= CourseProgress::kUnreachable) continue; // paving off the mesh
        nearest = std::min(nearest, remaining);
        back = std::max(back, remaining - nearest);
    }
    EXPECT_TRUE(UIMgr::Instance->HasUI("BalanceUI"));
    EXPECT_TRUE(GameMgr::Instance->isWin) << "reached the finish without falling";
    EXPECT_LT(back, 6) << "went back along the course";
}

// A fork: from a wide island the short way crosses 21 units of open water to the west, the
// other way two short gaps by an islet in the middle; both reach the same island on to the goal.
std::string ForkCourse() {
    return BuildScene(nlohmann::ordered_json::parse(R"({
     "islands": [
      {"name": "start", "size": [20, 40], "spawners": [[0, 10]]},
      {"name": "split", "at": [0, 40], "size": [60, 14]},
      {"name": "islet", "at": [0, 57.5], "size": [10, 10]},
      {"name": "meet", "at": [0, 75], "size": [60, 14]},
      {"name": "goal", "at": [-20, 105], "size": [20, 30]}
     ],
     "links": [
      {"from": "start", "to": "split"},
      {"name": "wide", "from": "split", "fromAt": [-20, 0], "to": "meet", "toAt": [-20, 0]},
      {"from": "split", "to": "islet"},
      {"from": "islet", "to": "meet"},
      {"from": "meet", "fromAt": [-20, 0], "to": "goal"}
     ],
     "start": {"island": "start", "at": [0, -6]},
     "finish": {"island": "goal", "at": [0, 6]}
    })")).dump();
}

// The water a racer is told it meets next is the water of the way it is on, not the other
// way's that happens to be as far from the finish.
TEST_F(PilotTest, AtAForkTheNextWaterIsTheWaterOfItsOwnWay) {
    WriteScene("fork", ForkCourse());
    ASSERT_TRUE(world->LoadScene("fork"));
    world->Step(1 / 60.0f);
    ASSERT_TRUE(GameMgr::Instance && GameMgr::Instance->levelEnd && engine::NavigationSystem::Current());
    const engine::NavigationSystem& nav = *engine::NavigationSystem::Current();
    const engine::Vec3 goal = GameMgr::Instance->levelEnd->endPoint->transform().Position();
    CourseProgress progress;
    progress.Build(nav, world->ActiveScene(), *GameMgr::Instance, goal);
    const auto across = [&](const char* lane) {
        return world->ActiveScene().FindObject(lane)->GetComponent<engine::NavSurface>()->size.z;
    };
    struct Case {
        const char* way;
        engine::Vec3 at;
        const char* lane;
    };
    for (const Case c : {Case{"west", {-20, 0, 36}, "Lane1"}, Case{"middle", {0, 0, 36}, "Lane2"}}) {
        SCOPED_TRACE(c.way);
        const float remaining = CourseProgress::Remaining(nav, c.at, goal);
        ASSERT_LT(remaining, CourseProgress::kUnreachable);
        const CourseProgress::Crossing* next = progress.NextCrossing(remaining, c.at);
        ASSERT_NE(next, nullptr);
        EXPECT_FLOAT_EQ(next->length, across(c.lane));
    }
}

// Out on the first water with bricks enough for it but not for the wider water after it, the
// pilot goes on to the bricks beyond, never back to the pile on the shore behind it.
TEST_F(PilotTest, OutOnTheWaterItGoesOnForTheBricksOfTheNextWater) {
    WriteScene("ferry", BuildScene(nlohmann::ordered_json::parse(R"({
     "islands": [
      {"name": "start", "size": [20, 40], "spawners": [[0, 17]]},
      {"name": "mid", "at": [0, 40], "size": [20, 16], "spawners": [[0, 4]]},
      {"name": "goal", "at": [0, 80], "size": [20, 30]}
     ],
     "links": [{"from": "start", "to": "mid"}, {"from": "mid", "to": "goal"}],
     "start": {"island": "start", "at": [0, -6]},
     "finish": {"island": "goal", "at": [0, 6]}
    })")).dump());
    Autopilot pilot(3, RaceOnly());
    ASSERT_TRUE(world->LoadScene("ferry"));
    ASSERT_TRUE(FlyToTheStart(pilot));
    Player& player = *GameMgr::Instance->player.Get();
    const auto across = [&](const char* lane) {
        return world->ActiveScene().FindObject(lane)->GetComponent<engine::NavSurface>()->size.z;
    };
    const int stack = CourseProgress::BricksToCross(across("Lane0")) + 1;
    ASSERT_LT(stack, CourseProgress::BricksToCross(across("Lane1")));
    player.transform().SetPosition(engine::Vec3(0, 0, 25)); // 5 units out from the start's shore
    while (int(player.GetBricks().size()) < stack) player.AddBrick();

    float back = 25;
    for (int i = 0; i < 60 * 2; ++i) {
        Fly(pilot);
        back = std::min(back, player.transform().Position().z);
    }
    EXPECT_GT(back, 21) << "turned back to the shore behind";
    EXPECT_GT(player.transform().Position().z, 32) << "reached the island beyond";
}

// Over a ditch from the pile on the start island, a bare islet, then 17 units of water: on the
// islet the pilot is short for that water and has nothing ahead to fetch; the race still ends,
// the pilot never crossing back to the pile and forth again.
TEST_F(PilotTest, PastADitchItNeverGoesBackAndForthForThePileBehind) {
    WriteScene("ditch", BuildScene(nlohmann::ordered_json::parse(R"({
     "islands": [
      {"name": "start", "size": [20, 40], "spawners": [[0, 16]]},
      {"name": "islet", "at": [0, 28.5], "size": [20, 10]},
      {"name": "goal", "at": [0, 65.5], "size": [20, 30]}
     ],
     "links": [{"from": "start", "to": "islet"}, {"from": "islet", "to": "goal"}],
     "start": {"island": "start", "at": [0, -6]},
     "finish": {"island": "goal", "at": [0, 6]}
    })")).dump());
    Autopilot pilot(3, RaceOnly());
    ASSERT_TRUE(world->LoadScene("ditch"));
    for (int i = 0; i < 60 * 90 && !UIMgr::Instance->HasUI("BalanceUI"); ++i) Fly(pilot);
    EXPECT_TRUE(UIMgr::Instance->HasUI("BalanceUI")) << "the race ended";
}

TEST_F(PilotTest, OnACourseTurnedAlongXItFillsUpForTheWaterAndFinishes) {
    WriteScene("turned", TurnedCourse());
    Autopilot pilot(3, RaceOnly(true));
    ASSERT_TRUE(world->LoadScene("turned"));
    ASSERT_TRUE(FlyToTheStart(pilot));
    Player& player = *GameMgr::Instance->player.Get();
    const engine::GameObject* lane = world->ActiveScene().FindObject("Lane0");
    ASSERT_NE(lane, nullptr);
    const float across = lane->GetComponent<engine::NavSurface>()->size.z;

    // Along the first island to its water: the stack then is what the crossing takes.
    for (int i = 0; i < 30; ++i) Fly(pilot); // the racer senses the ground once it runs
    for (int i = 0; i < 60 * 20 && player.isOnRoad; ++i) Fly(pilot);
    ASSERT_FALSE(player.isOnRoad) << "reached the water";
    EXPECT_GT(player.transform().Position().x, 30) << "ran along the turned course";
    EXPECT_GE(int(player.GetBricks().size()), CourseProgress::BricksToCross(across));

    for (int i = 0; i < 60 * 90 && !UIMgr::Instance->HasUI("BalanceUI"); ++i) Fly(pilot);
    EXPECT_TRUE(UIMgr::Instance->HasUI("BalanceUI"));
    EXPECT_TRUE(GameMgr::Instance->isWin) << "reached the finish without falling";
}

TEST_F(PilotTest, TheSprintRunsThePlatformsInTheirOrderWhereverTheyStand) {
    WriteScene("staggered", TurnedCourse(true));
    Autopilot::Shares shares;
    shares.storeVisit = shares.propAd = 0;
    Autopilot pilot(3, shares);
    ASSERT_TRUE(world->LoadScene("staggered"));
    FlyToTheStart(pilot);
    Player& player = *GameMgr::Instance->player.Get();
    LevelEnd& end = *GameMgr::Instance->levelEnd.Get();
    ASSERT_EQ(end.scoreEnds.size(), 5u);
    // First at the finish, with bricks to pave between the platforms.
    for (int i = 0; i < 40; ++i) player.AddBrick();
    player.transform().SetPosition(end.endPoint->transform().Position());
    for (int i = 0; i < 5 && player.roleState != RoleState::END_SPRINT; ++i) Fly(pilot);
    ASSERT_EQ(player.roleState, RoleState::END_SPRINT);

    std::vector<int> reached;
    for (int i = 0; i < 60 * 15 && player.roleState == RoleState::END_SPRINT; ++i) {
        Fly(pilot);
        if (player.scoreEndIndex > 0 && (reached.empty() || reached.back() != player.scoreEndIndex))
            reached.push_back(player.scoreEndIndex);
    }
    EXPECT_EQ(reached, (std::vector<int>{1, 2, 3, 4}));
}

} // namespace

// The straight course with its second water 10 units wider (the islands past it moved on),
// no spawners between the two waters and one of the first island's just behind the first.
std::string WiderSecondWaterCourse() {
    std::ifstream file(std::string(PAVERUN_TEST_DATA) + "/straight-course.json");
    nlohmann::ordered_json course = nlohmann::ordered_json::parse(file);
    for (auto& island : course["islands"]) {
        const std::string name = island["name"];
        if (name == "i0") island["spawners"][2] = {0, 19};
        if (name == "i1") island.erase("spawners");
        if (name == "i2" || name == "i3" || name == "i4") island["at"][1] = island["at"][1].get<double>() + 10;
    }
    return BuildScene(course).dump();
}

// Near the end of the first water with what it took, short of what the wider second water
// will and no bricks between: the bricks behind, on the start island, are no reason to go
// back over the first water (it would swing to and fro over it, for ever).
TEST_F(PilotTest, ShortOfTheNextWaterItNeverGoesBackOverTheLast) {
    Autopilot pilot(3, RaceOnly());
    WriteScene("wider", WiderSecondWaterCourse());
    ASSERT_TRUE(world->LoadScene("wider"));
    ASSERT_TRUE(FlyToTheStart(pilot));
    Player& player = *GameMgr::Instance->player.Get();
    const auto across = [&](const char* name) {
        return world->ActiveScene().FindObject(name)->GetComponent<engine::NavSurface>()->size.z;
    };
    const int stack = CourseProgress::BricksToCross(across("Lane0"));
    ASSERT_LT(stack, CourseProgress::BricksToCross(across("Lane1"))) << "the second water takes more";
    while (int(player.GetBricks().size()) < stack) player.AddBrick();

    // Well out on the first water, facing along it.
    const engine::Transform& lane = world->ActiveScene().FindObject("Lane0")->transform();
    const engine::Vec3 ahead = lane.Forward();
    const engine::Vec3 from = lane.Position() + ahead * (across("Lane0") * 0.5f - 1.5f);
    player.transform().SetPositionAndRotation(from, lane.Rotation());
    float back = 0;
    for (int i = 0; i < 60 * 2; ++i) {
        Fly(pilot);
        back = std::max(back, -glm::dot(player.transform().Position() - from, ahead));
    }
    EXPECT_LT(back, 1.0f) << "went back over the water for the bricks behind";
}
