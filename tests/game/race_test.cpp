// Races played through the real templates: the start sequence, paving, water and the revive
// offer, the finish with places and coins, the end sprint, hurts, the camera, and levels the
// race refuses.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/nav/NavAgent.h"
#include "engine/nav/NavSurface.h"
#include "engine/fx/ParticleEffect.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/analytics/EventLog.h"
#include "engine/base/Text.h"
#include "engine/prefs/PrefsStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/core/GameConst.h"
#include "game/core/GameSaveData.h"
#include "game/race/CameraMgr.h"
#include "game/race/GameMgr.h"
#include "game/race/LevelCheck.h"
#include "game/race/LevelEnd.h"
#include "game/race/LevelStart.h"
#include "game/race/ScoreEnd.h"
#include "engine/animation/Animator.h"
#include "game/racers/BrickLook.h"
#include "game/racers/Character.h"
#include "game/racers/LevelProps.h"
#include "game/racers/Player.h"
#include "game/racers/Robot.h"
#include "game/screens/BalanceUI.h"
#include "game/screens/GameUI.h"
#include "game/screens/RankView.h"
#include "game/screens/ReviveUI.h"
#include "game/screens/StartUI.h"
#include "game/screens/UIMgr.h"
#include "support/LogCapture.h"
#include "support/RaceFixture.h"
#include "support/StillLevel.h"
#include "tools/CourseBuilder.h"

using GameSaveData::PlayerSaver;

namespace {

// Drives real levels from the outside: a test loads a scene, taps the start screen, steps frames
// until play, then moves racers by hand and reads their public fields, the saved values and the
// open screens. World, frame stepping, tapping and scene writing come from the RaceFixture base.
// The helpers lean on each other in order: StartLevel leaves the race in its start sequence, and
// RunUntilPlay carries it on from there.
struct RaceTest : ::testing::Test, testsupport::RaceFixture {
    // Looks the manager up anew on each call, so a test that loads several levels in turn gets the
    // current one. The handle is dereferenced unchecked: call it once a level with a GameMgr is
    // loaded.
    GameMgr& Mgr() { return *GameMgr::Instance.Get(); }
    Player& ThePlayer() { return *Mgr().player.Get(); }

    // Opens a level and taps the start screen.
    void StartLevel(const std::string& scene) {
        // ASSERT macros return from the function they stand in, so a failure here ends this helper
        // while the calling test runs on with whatever state there is.
        ASSERT_TRUE(world->LoadScene(scene));
        Frame(); // first-frame set-ups, then the controller prepares the race
        Frame();
        engine::GameObject* start = UIMgr::Instance->FindUI("StartUI");
        ASSERT_NE(start, nullptr);
        ASSERT_TRUE(Tap(start->GetComponent<StartUI>()->tapBtn->gameObject()));
    }
    void RunUntilPlay() {
        // The bound keeps a race that never starts from hanging the test: 600 frames are ten
        // seconds at 60 frames a second. The assertion after the loop tells a started race from a
        // run-out bound.
        for (int i = 0; i < 600 && Mgr().gameState != GameState::Play; ++i) Frame();
        ASSERT_EQ(Mgr().gameState, GameState::Play);
    }
};

TEST_F(RaceTest, TheTapStartsRobotsOneByOneAndPlayFollowsThreeSecondsAfterTheLast) {
    StartLevel("1");
    EXPECT_EQ(Mgr().gameState, GameState::Start);
    EXPECT_FALSE(UIMgr::Instance->HasUI("StartUI"));
    EXPECT_GE(Mgr().robots.size(), 1u) << "the first robot comes in the tap's frame";
    EXPECT_EQ(Mgr().GetRoleNum(), 4) << "level 1 races four";

    // The first robot is already there, so the clock starts at the present frame. Each later robot
    // moves the mark, and what is left at the end of the loop is the time of the last arrival.
    double lastSpawn = world->Clock().time;
    std::size_t robots = Mgr().robots.size();
    while (Mgr().gameState == GameState::Start) {
        Frame();
        if (Mgr().robots.size() != robots) {
            robots = Mgr().robots.size();
            lastSpawn = world->Clock().time;
        }
    }
    // Four racers less the player.
    EXPECT_EQ(robots, 3u);
    // Both times are read at frame ends, so the measured wait can be off by a frame; the tolerance
    // is one and a half frames of 1/60 s.
    EXPECT_NEAR(world->Clock().time - lastSpawn, 3.0, 1.5 / 60);
    for (const auto& r : Mgr().robots) EXPECT_EQ(r->navState, RobotNavState::AUTO);
    EXPECT_EQ(ThePlayer().roleState, RoleState::PLAY);
    EXPECT_EQ(Mgr().GetAliveRoleCount(), 4);
}

TEST_F(RaceTest, OffTheRoadARacerLaysOneBrickEveryFifthFrameAtHeightZeroThenJumps) {
    StartLevel("1");
    RunUntilPlay();
    Player& p = ThePlayer();
    // Destroy goes first, while the list still names the bricks. Bricks picked up during the start
    // sequence would otherwise make the stack's size, and so the number laid, unpredictable.
    for (auto& brick : p.GetBricks()) world->Destroy(brick.Get());
    p.GetBricks().clear();
    for (int i = 0; i < 4; ++i) p.AddBrick(); // fewer than the gap is long
    // Put the racer at the start of the first water gap, facing it.
    engine::GameObject* lane = world->ActiveScene().FindObject("Lane0");
    ASSERT_NE(lane, nullptr);
    const engine::Vec3 gap = lane->transform().Position();
    const float gapLength = lane->GetComponent<engine::NavSurface>()->size.z;
    // The lane's position is its centre, so half the length back is the near edge and 0.3 more
    // puts the racer just over the water. A gap 10 long centred on z 35 would give 35 - 5 + 0.3 =
    // 30.3.
    p.transform().SetPosition({gap.x, 0, gap.z - gapLength / 2 + 0.3f});
    // Read back after the frames of preparation are over, so the later checks compare with what
    // the racer really holds.
    const std::size_t stack = p.GetBricks().size();
    int laidBefore = p.raceStats.bricksLaid;
    std::vector<int> layFrames;
    // Four bricks at five frames apiece need about 20 frames, well inside the 60. The loop leaves
    // as soon as the racer jumps, so frames after the jump add nothing to the record.
    for (int frame = 0; frame < 60 && p.playState != PlayState::JUMP; ++frame) {
        Frame();
        if (p.raceStats.bricksLaid != laidBefore) {
            layFrames.push_back(frame);
            laidBefore = p.raceStats.bricksLaid;
        }
    }
    // One entry is made per frame in which the count rose, so two bricks laid in one frame would
    // leave the list short and fail here.
    ASSERT_EQ(layFrames.size(), stack);
    int laid = 0;
    // The tag search can also return bricks that hang under another object, such as those still
    // carried. Just the ones without a parent are counted as laid.
    for (engine::GameObject* brick : world->ActiveScene().FindAllWithTag("PaveBrick"))
        if (!brick->transform().Parent()) {
            ++laid;
            EXPECT_FLOAT_EQ(brick->transform().Position().y, 0.0f);
            EXPECT_EQ(brick->transform().LocalScale(), engine::Vec3(1.0f));
        }
    EXPECT_EQ(laid, int(stack));
    // The spacing is checked between neighbours and not from frame 0, as the first brick may fall
    // on whichever frame the racer's own count reaches. Frames 2, 7, 12, 17 would pass.
    for (std::size_t i = 1; i < layFrames.size(); ++i) EXPECT_EQ(layFrames[i] - layFrames[i - 1], 5);
    EXPECT_EQ(p.playState, PlayState::JUMP) << "out of bricks over the water";
    EXPECT_TRUE(p.GetBricks().empty());
}

// Over bricks already laid a racer runs on them and keeps its stack; past their end it paves
// again.
TEST_F(RaceTest, ARacerCrossingLaidBricksKeepsItsStackAndPavesPastThem) {
    StartLevel("1");
    RunUntilPlay();
    Player& p = ThePlayer();
    // Brings the stack to exactly n bricks whatever was picked up before, so that the two runs
    // below start alike.
    auto stackOf = [&](int n) {
        for (auto& brick : p.GetBricks()) world->Destroy(brick.Get());
        p.GetBricks().clear();
        for (int i = 0; i < n; ++i) p.AddBrick();
    };
    engine::GameObject* lane = world->ActiveScene().FindObject("Lane0");
    ASSERT_NE(lane, nullptr);
    const engine::Vec3 gap = lane->transform().Position();
    const engine::Vec3 start(gap.x, 0, gap.z - lane->GetComponent<engine::NavSurface>()->size.z / 2 + 0.3f);
    stackOf(6);
    p.transform().SetPosition(start);
    const int laidFirst = p.raceStats.bricksLaid;
    int frames = 0;
    // Counts the frames that four bricks take. Six were given, so the racer still has two in hand
    // and does not jump when the loop ends.
    for (; frames < 60 && p.raceStats.bricksLaid < laidFirst + 4; ++frames) Frame();
    ASSERT_EQ(p.raceStats.bricksLaid, laidFirst + 4);

    // Back over the same stretch with a fresh stack.
    stackOf(6);
    p.transform().SetPosition(start);
    const int laid = p.raceStats.bricksLaid;
    // Starting from the same point for the same number of frames, the racer covers the stretch it
    // has just paved and no more, so a brick laid here would be one laid on a brick.
    for (int i = 0; i < frames; ++i) Frame();
    EXPECT_EQ(p.raceStats.bricksLaid, laid) << "no brick laid on bricks";
    EXPECT_EQ(p.GetBricks().size(), 6u);
    // Stops at the first new brick, which is why the count can be checked for exactly one more.
    for (int i = 0; i < 30 && p.raceStats.bricksLaid == laid; ++i) Frame();
    EXPECT_EQ(p.raceStats.bricksLaid, laid + 1) << "past the laid bricks the racer paves again";
    EXPECT_EQ(p.playState, PlayState::PAVE_ROAD);
}

TEST_F(RaceTest, AFirstFallOffersARevivalAndItsCountdownEndsTheRaceAsALoss) {
    StartLevel("1");
    RunUntilPlay();
    Player& p = ThePlayer();
    p.transform().SetPosition({0, -2, 38}); // in the water
    // The fall is noticed by the race's own frames, not by the move itself, so a few are allowed
    // for it.
    for (int i = 0; i < 10 && p.roleState != RoleState::WAIT_REVIVE; ++i) Frame();
    ASSERT_EQ(p.roleState, RoleState::WAIT_REVIVE);
    ASSERT_TRUE(UIMgr::Instance->HasUI("ReviveUI"));
    // Taken from the open screen, so the test follows the countdown if its length is changed. The
    // 0.2 s added below is a margin for the frames on either side.
    const float countdown = UIMgr::Instance->FindUI("ReviveUI")->GetComponent<ReviveUI>()->reviveTime;
    RunFor(countdown + 0.2f);
    EXPECT_FALSE(UIMgr::Instance->HasUI("ReviveUI"));
    EXPECT_EQ(p.roleState, RoleState::DIE);
    EXPECT_TRUE(UIMgr::Instance->HasUI("BalanceUI"));
    EXPECT_FALSE(Mgr().isWin);
    ASSERT_NE(Mgr().GetPlayerRank(), nullptr);
    // Nobody has finished, yet the player gets the last place of the field of four and that
    // place's 30 coins; the rank comes from the field's size and not from the number of racers
    // already recorded.
    EXPECT_EQ(Mgr().GetPlayerRank()->rank, 4) << "recorded last";
    EXPECT_EQ(PlayerSaver::GetCoin(), 30);
    EXPECT_EQ(PlayerSaver::GetLevelId(), 1) << "a loss keeps the level";
    // Called by hand after the countdown has already ended the race. Recording the player again
    // would add a second entry to the ranks and pay the coins twice.
    Mgr().GameOver(false);
    EXPECT_EQ(Mgr().ranks.size(), 1u) << "a second game over changes nothing";
}

TEST_F(RaceTest, FinishingSecondPaysItsPlaceAndPassesTheLevel) {
    StartLevel("1");
    RunUntilPlay();
    Robot& first = *Mgr().robots[0].Get();
    const engine::Vec3 end = Mgr().levelEnd->endPoint->transform().Position();
    // Places go by order of arrival, so the robot is put on the finish first and given a frame of
    // its own. Moving both before one frame would leave the order to the update sequence.
    first.transform().SetPosition(end);
    Frame();
    EXPECT_EQ(first.rank, 1);
    EXPECT_EQ(first.roleState, RoleState::END);
    // Half a unit to the side, so the player does not land on the very point where the robot
    // stands.
    ThePlayer().transform().SetPosition(end + engine::Vec3(0.5f, 0, 0));
    Frame();
    EXPECT_EQ(ThePlayer().rank, 2);
    EXPECT_TRUE(Mgr().isWin);
    EXPECT_EQ(PlayerSaver::GetLevelId(), 2);
    EXPECT_EQ(PlayerSaver::GetCoin(), 50) << "four racers pay 60, 50, 40, 30";
    EXPECT_TRUE(UIMgr::Instance->HasUI("BalanceUI"));
}

// A place pays from 60 for the winner down to 30 for the last, in even steps truncated toward
// zero; fields of five and seven are where truncating and rounding part.
TEST_F(RaceTest, EachPlacePaysItsShareOfTheFieldTruncated) {
    // In a field of five a step is 30 / 4 = 7.5 coins: second place comes to 52.5 and pays 52,
    // fourth comes to 37.5 and pays 37. The field of one has no steps to divide by and must still
    // pay 60.
    const struct {
        int racers;
        std::vector<int> awards; // places 1, 2, ...
    } cases[] = {
        {1, {60}}, // a lone racer is its own winner
        {4, {60, 50, 40, 30}},
        {5, {60, 52, 45, 37, 30}},
        {6, {60, 54, 48, 42, 36, 30}},
        {7, {60, 55, 50, 45, 40, 35, 30}},
    };
    PlayerSaver::SetLevelId(25); // a field of up to sixteen, so the grid decides
    const testsupport::StillLevel level(*world);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.racers);
        // The slots are rebuilt per case because the field's size is read from them; the assertion
        // below confirms it before any award is checked.
        level.grid->standTrans.clear();
        for (int i = 0; i < c.racers; ++i)
            level.grid->standTrans.emplace_back(world->CreateObject("Slot", &level.racers->transform()));
        ASSERT_EQ(level.mgr->GetRoleNum(), c.racers);
        for (int place = 1; place <= c.racers; ++place) {
            // Starting from nothing makes the balance after AddRank the award itself. The payment
            // and GetCoinByRank are checked side by side, since the results screen must not show a
            // sum other than the one paid.
            PlayerSaver::SetCoin(0);
            level.mgr->AddRank(place, "Me", true);
            EXPECT_EQ(PlayerSaver::GetCoin(), c.awards[place - 1]) << "place " << place;
            EXPECT_EQ(level.mgr->GetCoinByRank(place), c.awards[place - 1]) << "place " << place;
        }
    }
}

// Racing frames save nothing and so ask nothing of SQLite; the finish saves the coins and the
// level in one commit, on disk when the frame is over, and the results screen records its
// level rows in one commit of the analytics record.
TEST_F(RaceTest, RacingAsksNothingOfTheStoresAndALevelsEndCommitsOncePerStore) {
    // Both stores are shared by the whole process, so their counters may hold work done before
    // this test. The checks compare against snapshots and never against absolute numbers.
    engine::PrefsStore& prefs = engine::PrefsStore::Shared();
    engine::EventLog& events = engine::EventLog::Shared();
    ASSERT_TRUE(events.Start(data.Path(), "app", "test")); // the boot scene would start it
    StartLevel("1");
    RunUntilPlay();
    // Taken once play has begun, so that what loading and the start sequence read or write stays
    // out of the count.
    const auto racing = prefs.Counts();
    const auto racingEvents = events.Commits();
    RunFor(1);
    // Counting statements is stricter than counting commits: a plain read of the coins that
    // reached SQLite would show up here too.
    EXPECT_EQ(prefs.Counts().statements, racing.statements) << "the HUD and the report read coins every frame";
    EXPECT_EQ(events.Commits(), racingEvents);

    const engine::Vec3 end = Mgr().levelEnd->endPoint->transform().Position();
    Mgr().robots[0]->transform().SetPosition(end);
    Frame();
    ThePlayer().transform().SetPosition(end + engine::Vec3(0.5f, 0, 0));
    // Taken after the robot's finish and right before the player's, so the one commit allowed
    // below belongs to the player's finishing frame alone.
    const auto finish = prefs.Counts();
    Frame();
    ASSERT_EQ(ThePlayer().rank, 2);
    EXPECT_EQ(prefs.Counts().commits, finish.commits + 1);
    {
        // A second connection of its own sees just what has been committed, so values still held
        // in memory or in an open transaction would be missing from the answer.
        sqlite3* file = nullptr;
        ASSERT_EQ(sqlite3_open(prefs.Path().c_str(), &file), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        // Sorting by key fixes the order of the rows, Coin before LevelId, so they can be compared
        // as a list.
        sqlite3_prepare_v2(file, "SELECT key, value FROM prefs WHERE key IN ('Coin', 'LevelId') ORDER BY key", -1, &st,
                           nullptr);
        std::vector<std::string> saved;
        while (sqlite3_step(st) == SQLITE_ROW)
            saved.push_back(engine::Cat(sqlite3_column_text(st, 0), "=", sqlite3_column_int(st, 1)));
        // The statement is finalized before the connection is closed, as SQLite refuses to close a
        // connection that still has open statements.
        sqlite3_finalize(st);
        sqlite3_close(file);
        EXPECT_EQ(saved, (std::vector<std::string>{"Coin=50", "LevelId=2"}));
    }

    const auto resultsEvents = events.Commits();
    for (int i = 0; i < 60; ++i) {
        // The bound per frame and the total after the loop work together: the total shows that one
        // commit was made in the whole second, so the two rows cannot have been written apart.
        const auto before = events.Commits();
        Frame();
        EXPECT_LE(events.Commits(), before + 1) << "frame " << i;
    }
    EXPECT_EQ(events.Commits(), resultsEvents + 1) << "mission completed and its level event, together";
}

TEST_F(RaceTest, TheWinnerSprintsAndThePlatformsPayTheirMultiplier) {
    StartLevel("1");
    RunUntilPlay();
    Player& p = ThePlayer();
    // No robot has been moved to the finish, so the player arrives first and goes into the end
    // sprint, where a racer in second place would go straight to END.
    p.transform().SetPosition(Mgr().levelEnd->endPoint->transform().Position());
    Frame();
    EXPECT_EQ(p.roleState, RoleState::END_SPRINT);
    EXPECT_EQ(PlayerSaver::GetCoin(), 60);
    RunFor(0.6f);
    auto& platforms = Mgr().levelEnd->scoreEnds;
    for (auto& s : platforms) EXPECT_TRUE(s->gameObject().ActiveSelf()) << "revealed one after another";
    // Straight onto the last platform: the sprint ends there.
    p.transform().SetPosition(platforms.back()->transform().Position() + engine::Vec3(0, 0.05f, 0));
    for (int i = 0; i < 10 && p.roleState != RoleState::END; ++i) Frame();
    EXPECT_EQ(p.roleState, RoleState::END);
    EXPECT_EQ(p.scoreEndIndex, int(platforms.size()) - 1);
    // The index counts from 0, so the last of n platforms pays n times the winner's 60 on top of
    // the 60 already paid. With three platforms that is 60 + 180 = 240.
    EXPECT_EQ(PlayerSaver::GetCoin(), 60 + 60 * int(platforms.size()));
    EXPECT_TRUE(UIMgr::Instance->HasUI("BalanceUI"));
}

// At double speed the glide onto the last platform is shorter than the 0.1 s drop to height 0
// that starts with it; the winner still ends on that platform, standing at height 0.
TEST_F(RaceTest, AFastWinnerEndsTheSprintOnTheLastPlatformAtHeightZero) {
    StartLevel("1");
    RunUntilPlay();
    Player& p = ThePlayer();
    for (int i = 0; i < 100; ++i) p.AddBrick(); // enough to pave the water between the platforms
    // At the line running the finish's way, as a racer arrives there.
    const engine::Transform& end = Mgr().levelEnd->transform();
    // The steering object keeps a rotation of its own. Turning the body alone would leave the
    // racer running the way it was steered before.
    p.SteeringObject()->transform().SetRotation(end.Rotation());
    p.transform().SetPositionAndRotation(Mgr().levelEnd->endPoint->transform().Position(), end.Rotation());
    Frame();
    ASSERT_EQ(p.roleState, RoleState::END_SPRINT);
    // Switched on after the finish line has been handled, so that the higher speed affects the
    // sprint and not the arrival.
    p.testAccel = true;
    for (int i = 0; i < 600 && p.roleState != RoleState::END; ++i) Frame();
    ASSERT_EQ(p.roleState, RoleState::END);
    const auto& platforms = Mgr().levelEnd->scoreEnds;
    ASSERT_EQ(p.scoreEndIndex, int(platforms.size()) - 1);
    // Lets the drop, much shorter than a second, run out, so the position read next is where the
    // racer stays and not a point on its way.
    RunFor(1);
    const engine::Vec3 at = p.transform().Position(), last = platforms.back()->transform().Position();
    EXPECT_NEAR(at.x, last.x, 1e-3f);
    EXPECT_NEAR(at.z, last.z, 1e-3f);
    EXPECT_NEAR(at.y, 0.0f, 1e-4f);
}

TEST_F(RaceTest, AHurtKnocksOffAShareOfTheStackOncePerHalfSecond) {
    StartLevel("1");
    RunUntilPlay();
    Player& p = ThePlayer();
    p.roleState = RoleState::WAIT; // stands still
    // On the last island, which has no spawners: knocked-off bricks may shove the racer.
    const engine::Vec3 end = Mgr().levelEnd->endPoint->transform().Position();
    p.transform().SetPosition(end - engine::Vec3(0, 0, 12));
    // The hurt is handed to the collision handler directly, without waiting for physics. The tag
    // and the collider are what this made-up collision carries, so a bare object is enough.
    engine::GameObject* ball = world->CreateObject("ball");
    ball->SetTag("PropBall");
    auto* collider = ball->AddComponent<engine::SphereCollider>();
    engine::Collision hit;
    hit.collider = collider;
    // Pairs of stack and bricks lost. They fit 30 percent rounded up, but at least 5 and no more
    // than the stack: 17 bricks give 5.1, so 6; 10 give 3, raised to 5; a stack of 4 loses all 4.
    // The pairs 16 and 17 stand on either side of the step.
    const std::vector<std::pair<int, int>> cases = {{1, 1}, {4, 4}, {5, 5}, {10, 5}, {16, 5}, {17, 6}, {20, 6}, {40, 12}};
    for (const auto& [stack, knocked] : cases) {
        while (!p.GetBricks().empty()) p.GetBricks().pop_back();
        for (int i = 0; i < stack; ++i) p.AddBrick();
        // A brick picked up during the wait would raise the score and spoil the count, so an
        // unchanged score vouches for the stack's size before the hit.
        const int before = p.score;
        RunFor(0.6f); // the guard of the previous hurt runs out
        EXPECT_EQ(p.score, before) << "nothing picked up meanwhile";
        p.OnCollisionEnter(hit);
        EXPECT_EQ(int(p.GetBricks().size()), stack - knocked) << stack;
        // No time has passed since the first hit, so this one falls inside the guard and must
        // leave the stack as it is.
        p.OnCollisionEnter(hit);
        EXPECT_EQ(int(p.GetBricks().size()), stack - knocked) << "guarded for 0.5 s";
    }
}

// What the stack and the paving look like moves only the bricks' visuals: stacked bricks keep
// their places in the basket while they sway, bricks knocked off start from the stack at rest
// (the running clip bobs and leans the whole body), and a laid brick pops in size where it lies.
TEST_F(RaceTest, TheStackSwaysAndALaidBrickPopsOnScreenWhileTheBricksKeepTheirPlaces) {
    StartLevel("1");
    RunUntilPlay();
    Player& p = ThePlayer();
    for (auto& brick : p.GetBricks()) world->Destroy(brick.Get());
    p.GetBricks().clear();
    for (int i = 0; i < 12; ++i) p.AddBrick();
    // A brick has two layers: its own transform, which says where it is, and the child named Mesh,
    // which is what moves on screen. The test reads them apart throughout.
    auto visual = [](engine::GameObject& brick) -> engine::Transform& { return *brick.transform().Find("Mesh"); };
    std::vector<engine::Vec3> places;
    for (auto& b : p.GetBricks()) places.push_back(b->transform().LocalPosition());
    const engine::Vec3 restScale = visual(*p.GetBricks()[0]).LocalScale();

    // Running to and fro on the start island.
    const engine::Vec3 home = p.transform().Position();
    for (int i = 0; i < 40; ++i) {
        // Placed around the same home point each frame, so the forward run never carries the racer
        // off. The sine swings it 0.8 to either side, once in about 16 frames, which gives the
        // stack a sideways motion to answer.
        p.transform().SetPosition(home + p.transform().Right() * (0.8f * std::sin(i * 0.4f)));
        Frame();
    }
    float swing = 0;
    for (std::size_t i = 0; i < places.size(); ++i) {
        engine::GameObject& brick = *p.GetBricks()[i];
        // Compared exactly: a sway that touched the brick's own transform, even by a rounding
        // error, would fail here.
        EXPECT_EQ(brick.transform().LocalPosition(), places[i]) << i;
        EXPECT_EQ(brick.transform().LocalScale(), engine::Vec3(0.5f));
        swing = std::max(swing, glm::length(visual(brick).LocalPosition()));
    }
    EXPECT_GT(swing, 0.03f) << "the top of the stack sways";

    // A hurt: the bricks leave from where the resting stack holds them, their visuals at rest.
    engine::Transform& model = p.character->animator->transform();
    const engine::Vec3 bob = model.LocalPosition();
    const engine::Quat lean = model.LocalRotation();
    // If the clip happened to be at its resting pose, the comparison below would pass even for a
    // handler that ignores the pose, so the test insists on a visible offset first.
    ASSERT_GT(glm::length(bob) + std::abs(glm::angle(lean)), 1e-3f) << "the running clip moves the whole model";
    // Lays the model at rest for a moment to read where the bricks would be in the world; the
    // quaternion (1, 0, 0, 0) is the identity, with w first. The running pose goes back before the
    // hit, as the handler has to cope with it by itself.
    model.SetLocalPosition(engine::Vec3(0));
    model.SetLocalRotation(engine::Quat(1, 0, 0, 0));
    std::vector<engine::Vec3> atRest;
    // From the top down: with 12 bricks the first entry is brick 11 and the last brick 7.
    for (int i = 0; i < 5; ++i) atRest.push_back(p.GetBricks()[11 - i]->transform().Position());
    model.SetLocalPosition(bob);
    model.SetLocalRotation(lean);
    // The handles are taken while the bricks are still in the stack, for the hit removes them from
    // the list. They run from the bottom up, so knocked[4 - i] is the brick whose place is
    // atRest[i].
    std::vector<engine::Handle<engine::GameObject>> knocked(p.GetBricks().end() - 5, p.GetBricks().end());
    engine::GameObject* ball = world->CreateObject("ball");
    ball->SetTag("PropBall");
    engine::Collision hit;
    hit.collider = ball->AddComponent<engine::SphereCollider>();
    p.OnCollisionEnter(hit);
    // 30 percent of 12 is 3.6, below the least loss of 5, so 7 bricks remain.
    ASSERT_EQ(p.GetBricks().size(), 7u);
    for (int i = 0; i < 5; ++i) {
        engine::GameObject& brick = *knocked[4 - i];
        EXPECT_LT(glm::distance(brick.transform().Position(), atRest[i]), 1e-5f) << i;
        EXPECT_EQ(visual(brick).LocalPosition(), engine::Vec3(0));
    }
    EXPECT_EQ(model.LocalPosition(), bob) << "the pose is put back";

    // Paving: the laid brick lies at height 0 at full scale; only its visual pops and settles.
    engine::GameObject* lane = world->ActiveScene().FindObject("Lane0");
    ASSERT_NE(lane, nullptr);
    const engine::Vec3 gap = lane->transform().Position();
    p.transform().SetPosition({gap.x, 0, gap.z - lane->GetComponent<engine::NavSurface>()->size.z / 2 + 0.3f});
    const int laidBefore = p.raceStats.bricksLaid;
    // Bricks are laid from the end of the list, so the handle to the last one is kept before it
    // leaves the stack. That it is still valid afterwards shows that the carried brick itself is
    // laid and not a copy.
    engine::Handle<engine::GameObject> top = p.GetBricks().back();
    for (int i = 0; i < 30 && p.raceStats.bricksLaid == laidBefore; ++i) Frame();
    ASSERT_EQ(p.raceStats.bricksLaid, laidBefore + 1);
    ASSERT_TRUE(top);
    const engine::Vec3 laidAt = top->transform().Position();
    EXPECT_FLOAT_EQ(laidAt.y, 0.0f);
    // Two frames bring the visual into the middle of its pop, where its scale must differ from the
    // resting one; 0.4 s later the pop must be over.
    Frame();
    Frame();
    EXPECT_NE(visual(*top).LocalScale(), restScale) << "popping";
    RunFor(0.4f);
    EXPECT_EQ(visual(*top).LocalScale(), restScale) << "settled";
    EXPECT_EQ(top->transform().Position(), laidAt);
    EXPECT_EQ(top->transform().LocalScale(), engine::Vec3(1.0f));
    EXPECT_EQ(visual(*top).LocalPosition(), engine::Vec3(0));
}

TEST(BrickLookTest, TheTiltAboutZIsTheEulerTurnToTheBit) {
    // Includes both zeros, numbers below the smallest normal float and angles far beyond a full
    // turn, where a shortcut is likeliest to part from the general conversion in sign or in the
    // last bit.
    std::vector<float> angles{0.0f, -0.0f, 1e-45f, -1e-45f, 1e-38f, -3e-39f, 1e-7f, 0.25f, -0.6f, 3.7f, 90.0f,
                              -180.0f, 359.9f, 1e6f, -3e7f};
    // And the stack's own angles: -wave * amount * sqrt(layer).
    for (int layer = 0; layer <= 30; layer += 3)
        for (float phase = 0; phase < 6.3f; phase += 0.7f)
            for (float amount : {1.4e-45f, 0.01f, 0.5f, 1.0f})
                angles.push_back(-std::sin(phase - layer * 0.12f) * amount * std::sqrt(float(layer)));
    for (float z : angles) {
        const engine::Quat fast = BrickLook::TiltAboutZ(z), full = engine::QuatFromEuler(engine::Vec3(0, 0, z));
        // Compares the bytes because == on floats takes 0.0 and -0.0 for equal, and a lost sign
        // would go unseen.
        EXPECT_EQ(std::memcmp(&fast, &full, sizeof fast), 0) << z;
    }
}

// Calls the same sway twice with something in between. A look that skips a sway equal to the last
// one must forget it on Rest and Pop, or the second call would leave the visual wherever those put
// it.
TEST_F(RaceTest, ASwayAfterARestOrAPopSetsItsPoseAgain) {
    ASSERT_TRUE(world->LoadScene("1"));
    Frame();
    engine::GameObject* brick = world->Instantiate("model/PaveBrick");
    ASSERT_NE(brick, nullptr);
    auto* look = brick->AddComponent<BrickLook>();
    engine::Transform& visual = *brick->transform().Find("Mesh");
    const engine::Vec3 offset(0.1f, 0.02f, -0.05f);
    const engine::Quat tilt = BrickLook::TiltAboutZ(0.3f);
    // The offset counts from where the visual rests in the brick and not from the brick's origin,
    // so the resting place is read before the first sway.
    const engine::Vec3 swayed = visual.LocalPosition() + offset;
    for (const char* between : {"nothing", "rest", "pop"}) {
        look->Sway(offset, tilt);
        EXPECT_EQ(visual.LocalPosition(), swayed) << between;
        // Compared as a string: two plain character pointers would be compared by address and not
        // by text.
        if (between == std::string("rest")) look->Rest();
        if (between == std::string("pop")) look->Pop();
        look->Sway(offset, tilt);
        EXPECT_EQ(visual.LocalPosition(), swayed) << "the same sway after " << between;
    }
}

TEST_F(RaceTest, TheCameraWaitsGlidesForOneSecondThenFollows) {
    ASSERT_TRUE(world->LoadScene("1"));
    Frame();
    Frame();
    auto* camera = world->ActiveScene().FindObjectOfType<CameraMgr>();
    ASSERT_NE(camera, nullptr);
    const engine::Vec3 waiting = camera->transform().Position();
    EXPECT_NEAR(glm::distance(waiting, ThePlayer().waitPoint->transform().Position()), 0, 1e-4);
    RunFor(2);
    // Exact equality, as the camera must not move at all before the tap; a slow drift would pass a
    // tolerance.
    EXPECT_EQ(camera->transform().Position(), waiting) << "the waiting view holds until the tap";
    ASSERT_TRUE(Tap(UIMgr::Instance->FindUI("StartUI")->GetComponent<StartUI>()->tapBtn->gameObject()));
    // The glide's second and a small margin. Play starts no sooner than three seconds after the
    // tap, so the view has reached the player while the race is still in its start sequence.
    RunFor(1.1f);
    EXPECT_NEAR(glm::distance(camera->transform().Position(), ThePlayer().visualPoint->transform().Position()), 0, 1e-3);
}

TEST_F(RaceTest, LevelsThatCannotHoldARaceAreRefusedAtLoad) {
    // Each scene goes one step further than the one before: no start grid, then a grid with a
    // single slot, then two slots but one podium stand. So each is stopped by a different rule,
    // and the text beside it must appear in the log.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"objects": [{"name": "GameMgr", "components": [{"type": "GameMgr"}]}]})", "no start grid"},
        {R"({"objects": [{"name": "GameMgr", "components": [{"type": "GameMgr"}]},
            {"name": "LevelStart", "components": [{"type": "LevelStart"}], "children": [{"name": "Stands",
              "children": [{"name": "S0"}]}]}]})", "1 slot(s)"},
        {R"({"objects": [{"name": "GameMgr", "components": [{"type": "GameMgr"}]},
            {"name": "LevelStart", "components": [{"type": "LevelStart"}], "children": [{"name": "Stands",
              "children": [{"name": "S0"}, {"name": "S1"}]}]},
            {"name": "End", "components": [{"type": "LevelEnd", "endPoint": "End", "stands": ["End"]}]}]})",
         "1 podium stand(s) for up to 2 racers"},
    };
    for (const auto& [scene, problem] : cases) {
        WriteScene("broken", scene);
        // The cases share one scene name, so without this the loader could answer with the scene
        // of the previous round.
        world->Loader().ClearCache();
        testsupport::LogCapture log;
        EXPECT_FALSE(world->LoadScene("broken"));
        bool named = false;
        // The level's name and the problem must stand on the same line, so that whoever reads the
        // log can tell which level to mend.
        for (const auto& line : log.lines)
            named |= line.find("\"broken\"") != std::string::npos && line.find(problem) != std::string::npos;
        EXPECT_TRUE(named) << problem;
    }
}

} // namespace

namespace {

TEST_F(RaceTest, PropsStartWhenRunIntoAndExtendWhenTakenAgain) {
    StartLevel("1");
    RunUntilPlay();
    Player& p = ThePlayer();
    engine::GameObject* shoes = world->Instantiate("course/Shoes");
    ASSERT_NE(shoes, nullptr);
    // A handle turns null when its object is destroyed, while the plain pointer would go on
    // pointing at it. That is what lets the test see the prop vanish.
    engine::Handle<engine::GameObject> prop = shoes;
    const engine::Vec3 here = p.transform().Position();
    shoes->transform().SetPosition(here + p.transform().Forward() * 2.0f);
    for (int i = 0; i < 30 && !p.isPropAccel; ++i) Frame();
    ASSERT_TRUE(p.isPropAccel) << "running into the shoes starts them";
    Frame();
    EXPECT_EQ(prop, nullptr) << "a prop serves one racer";
    EXPECT_FLOAT_EQ(p.accelFactor, 1.5f);
    EXPECT_EQ(p.raceStats.propsPicked, 1) << "the report counts it";

    // Taken again while running: the total grows, the stronger factor stays.
    const float total = p.accelTotalTime, elapsed = p.accelTime;
    // Prop 1 acts on the same fields as the shoes. The five seconds are added to the total and the
    // time already run is kept, while of the factors 1.5 and 1.3 the larger one holds.
    p.UseProp(1, 5, 1.3f);
    EXPECT_FLOAT_EQ(p.accelTotalTime, total + 5);
    EXPECT_FLOAT_EQ(p.accelTime, elapsed);
    EXPECT_FLOAT_EQ(p.accelFactor, 1.5f);
    // Waits just for what is left of the lengthened total, plus a few frames, so an end that came
    // much too late would be noticed.
    RunFor(p.accelTotalTime - p.accelTime + 0.1f);
    EXPECT_FALSE(p.isPropAccel);
    EXPECT_FLOAT_EQ(p.accelFactor, 1.0f);
}

// Every prop keeps its time the same way: taken again it runs longer, and on the first frame
// past its total it ends with both of its times back at 0 and its effect undone.
TEST_F(RaceTest, EachPropEndsOnTheFramePastItsTotalAndUndoesItsEffect) {
    // Pointers to members let one loop check the three props, each with its own flag, clock and
    // total on Role. In p.*c.on the dot in c.on binds first, so it reads the member of p that the
    // case names.
    struct Case {
        int prop;
        bool Role::*on;
        float Role::*time;
        float Role::*total;
    };
    const Case cases[] = {
        {GameConst::PropShoes, &Role::isPropAccel, &Role::accelTime, &Role::accelTotalTime},
        {GameConst::PropCloud, &Role::isPropNoBrick, &Role::noBrickTime, &Role::noBrickTotalTime},
        {GameConst::PropBrickBuff, &Role::isPropAddBrick, &Role::addBrickTime, &Role::addBrickTotalTime},
    };
    StartLevel("1");
    RunUntilPlay();
    Player& p = ThePlayer();
    p.roleState = RoleState::WAIT; // stands still on the start road; the props' clocks still run
    const float dt = world->Clock().deltaTime;
    auto* body = p.gameObject().GetComponent<engine::Rigidbody>();
    ASSERT_NE(body, nullptr);
    ASSERT_TRUE(p.particleFlame && p.particleAddBrick);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prop);
        p.UseProp(c.prop, 0.5f, 1.5f);
        ASSERT_TRUE(p.*c.on);
        RunFor(0.25f);
        // Taken again halfway: 0.5 + 0.5 gives a total of 1.0, and the clock must stand near 0.25
        // and not start over.
        p.UseProp(c.prop, 0.5f, 1.3f);
        EXPECT_FLOAT_EQ(p.*c.total, 1.0f) << "taken again, it runs longer";
        EXPECT_GT(p.*c.time, 0.2f) << "the time run so far is kept";
        // Runs up to the last frame whose end is still within the total, by asking before each
        // frame whether one more step would pass it. The single frame after the loop is then the
        // one that must end the prop; 120 is a mere bound.
        for (int i = 0; i < 120 && p.*c.on && p.*c.time + dt <= p.*c.total; ++i) Frame();
        EXPECT_TRUE(p.*c.on) << "not yet past its total";
        Frame();
        EXPECT_FALSE(p.*c.on);
        // Exactly 0, since a remainder left in either time would shorten or lengthen the next prop
        // of the same kind.
        EXPECT_EQ(p.*c.time, 0.0f);
        EXPECT_EQ(p.*c.total, 0.0f);
    }
    EXPECT_FLOAT_EQ(p.accelFactor, 1.0f);
    EXPECT_FALSE(p.particleFlame->IsPlaying());
    EXPECT_TRUE(body->useGravity()) << "the cloud gave the racer its weight back";
    EXPECT_FALSE(p.particleAddBrick->IsPlaying());
}

// A door on the first island; its exit on a raised island beside the second, facing across it.
const char* const kPortalCourse = R"({
    "islands": [{"name": "a", "at": [0, 15], "size": [16, 30]}, {"name": "b", "at": [0, 55], "size": [16, 30]},
                {"name": "hill", "at": [28, 55], "size": [20, 30], "height": 1.2, "spawners": [[4, 8]]}],
    "ramps": [{"at": [13, 55], "yaw": 90, "width": 6, "length": 10, "from": 0, "to": 1.2}],
    "links": [{"name": "gap", "from": "a", "to": "b"}],
    "portals": [{"island": "a", "at": [0, 8], "exit": {"island": "hill", "at": [-4, -6], "yaw": 90}}],
    "start": {"island": "a", "at": [0, -3]}, "finish": {"island": "b", "at": [0, 7]}})";

// The racer comes out at the exit's height, on the raised island, not inside it.
TEST_F(RaceTest, APortalPutsTheRacerAtItsExitAtTheExitsHeightFacingTheExitsWay) {
    WriteScene("portal", BuildScene(nlohmann::ordered_json::parse(kPortalCourse)).dump());
    StartLevel("portal");
    RunUntilPlay();
    Player& p = ThePlayer();
    engine::GameObject* portal = world->ActiveScene().FindObject("Portal0");
    engine::GameObject* exit = world->ActiveScene().FindObject("Portal0Exit");
    ASSERT_TRUE(portal && exit);
    // One and a half units before the door along z, so that the racer runs into it within the
    // first frames.
    p.transform().SetPosition(portal->transform().Position() - engine::Vec3(0, 0, 1.5f));
    const engine::Vec3 to = exit->transform().Position();
    bool through = false;
    for (int i = 0; i < 20; ++i) {
        Frame();
        const engine::Vec3 now = p.transform().Position();
        // Distance is taken on the ground plane alone and the height checked by itself. A distance
        // in space would let a wrong height pass as not yet through. The loop goes on after the
        // passage, to see where the racer runs.
        if (!through && glm::distance(engine::Vec2(now.x, now.z), engine::Vec2(to.x, to.z)) < 1) {
            through = true;
            EXPECT_GT(now.y, 1.1f) << "out of the door on the raised island's top, not inside it";
        }
    }
    ASSERT_TRUE(through);
    const engine::Vec3 at = p.transform().Position();
    // At 12 units a second, 20 frames carry a racer 4 units at most; the half unit is slack.
    EXPECT_LT(glm::distance(engine::Vec2(at.x, at.z), engine::Vec2(to.x, to.z)), 20 * 12 / 60.0f + 0.5f)
        << "at the exit, and running on from it";
    // The dot product measures how far the racer has gone along the exit's forward direction, so
    // running off sideways or back would not reach 1.
    EXPECT_GT(glm::dot(at - to, exit->transform().Forward()), 1.0f) << "running on the exit's way";
    EXPECT_NEAR(at.y, 1.2f, 0.1f) << "on the raised island's top";
    // Turning the body is not enough: the steering object decides where the racer runs next, so it
    // has to face the exit's way as well.
    EXPECT_NEAR(glm::dot(p.SteeringObject()->transform().Forward(), exit->transform().Forward()), 1.0f, 1e-3);
    EXPECT_EQ(p.raceStats.portalsUsed, 1) << "the report counts it";

    // A robot too.
    Robot& r = *Mgr().robots[0].Get();
    r.transform().SetPosition(portal->transform().Position() - engine::Vec3(0, 0, 1.5f));
    through = false;
    for (int i = 0; i < 20 && !through; ++i) {
        Frame();
        const engine::Vec3 now = r.transform().Position();
        if (glm::distance(engine::Vec2(now.x, now.z), engine::Vec2(to.x, to.z)) < 1) {
            through = true;
            EXPECT_GT(now.y, 1.1f) << "the robot comes out on the raised island's top";
        }
    }
    EXPECT_TRUE(through) << "the robot went through";
}

// The builder's ramps are gentle enough for the player's capsule: running straight at one from
// the low island it walks up onto the raised one and runs on at its height, and back down.
TEST_F(RaceTest, ThePlayerRunsUpARampOntoARaisedIslandAndDownAgain) {
    WriteScene("portal", BuildScene(nlohmann::ordered_json::parse(kPortalCourse)).dump());
    StartLevel("portal");
    RunUntilPlay();
    Player& p = ThePlayer();
    const engine::Quat east = engine::LookRotation(engine::Vec3(1, 0, 0)), west = engine::LookRotation(engine::Vec3(-1, 0, 0));
    p.SteeringObject()->transform().SetRotation(east);
    // On the ramp's middle line. The low island ends at x 8, the ramp spans 8 to 18 and the raised
    // island starts at 18. In 2.2 s at 12 units a second the racer covers about 26 units, from 2
    // to about 28, well past the 22 asked for.
    p.transform().SetPositionAndRotation(engine::Vec3(2, 0, 55), east);
    RunFor(2.2f);
    engine::Vec3 at = p.transform().Position();
    EXPECT_GT(at.x, 22) << "over the ramp";
    EXPECT_NEAR(at.y, 1.2f, 0.1f) << "on the raised island's top";
    EXPECT_EQ(p.roleState, RoleState::PLAY);
    // Both rotations are turned, as before. The same time on the way back brings the racer near
    // its starting x of 2, clear of the ramp's foot at 8.
    p.SteeringObject()->transform().SetRotation(west);
    p.transform().SetRotation(west);
    RunFor(2.2f);
    at = p.transform().Position();
    EXPECT_LT(at.x, 6) << "back down the ramp";
    EXPECT_NEAR(at.y, 0.0f, 0.1f);
    EXPECT_EQ(p.roleState, RoleState::PLAY);
}

// A robot on a raised island runs for a brick level with the island's top, not sunk into it.
TEST_F(RaceTest, ARobotRunsForABrickAtItsIslandsHeight) {
    WriteScene("portal", BuildScene(nlohmann::ordered_json::parse(kPortalCourse)).dump());
    StartLevel("portal");
    RunUntilPlay();
    Robot& r = *Mgr().robots[0].Get();
    for (auto& brick : r.GetBricks()) world->Destroy(brick.Get());
    r.GetBricks().clear();
    // At 1 the robot goes for bricks whenever it checks; other tests set 0 to keep robots on the
    // way to the finish.
    r.checkRandRate = 1;
    // On top of the raised island, facing its spawner. The island's centre is at 28, 55 and the
    // spawner 4, 8 from it, so the bricks lie at 32, 63, eleven units straight ahead.
    r.transform().SetPositionAndRotation(engine::Vec3(32, 1.2f, 52), engine::LookRotation(engine::Vec3(0, 0, 1)));
    int running = 0;
    for (int i = 0; i < 60 && r.GetBricks().empty(); ++i) {
        Frame();
        // The height is checked just in frames spent running for a brick. The count keeps the test
        // from passing when the robot never did.
        if (r.navState != RobotNavState::FIND_BRICK) continue;
        ++running;
        EXPECT_NEAR(r.transform().Position().y, 1.2f, 0.05f) << "frame " << i;
    }
    EXPECT_GT(running, 5) << "it ran for the brick";
    EXPECT_FALSE(r.GetBricks().empty());
}

} // namespace

namespace {

// Two islands, one water gap with a shortcut, one brick spawner on the way to it.
const char* const kShortCutCourse = R"({
    "islands": [{"name": "a", "at": [0, 15], "size": [16, 30], "spawners": [[0, -3]]},
                {"name": "b", "at": [0, 55], "size": [16, 30]}],
    "links": [{"name": "gap", "from": "a", "to": "b", "width": 12}], "shortcuts": [{"link": "gap"}],
    "start": {"island": "a", "at": [0, -5]}, "finish": {"island": "b", "at": [0, 7], "platforms": 1}})";

TEST_F(RaceTest, RobotsTakeAShortcutOnlyWithBricksEnoughToPaveItAndOnlyOnce) {
    WriteScene("shortcut", BuildScene(nlohmann::ordered_json::parse(kShortCutCourse)).dump());
    StartLevel("shortcut");
    RunUntilPlay();
    engine::GameObject* strip = world->ActiveScene().FindObject("ShortCut0");
    ASSERT_NE(strip, nullptr);
    auto* shortcut = strip->GetComponent<ShortCut>();
    // Paving the strip over a 10-unit gap at a robot's shortcut pace takes 7 bricks.
    Robot& poor = *Mgr().robots[0].Get();
    Robot& rich = *Mgr().robots[1].Get();
    for (Robot* r : {&poor, &rich}) {
        // Both chances are fixed so that nothing random remains: 1 for taking a shortcut, 0 for
        // going after bricks. The stack is then the sole difference between the two robots.
        r->shortCutAi = 1;
        r->checkRandRate = 0;
        for (auto& brick : r->GetBricks()) world->Destroy(brick.Get()); // what it picked up at the start
        r->GetBricks().clear();
        r->transform().SetPosition(strip->transform().Position() - engine::Vec3(0, 0.05f, 3));
    }
    // One robot gets exactly the 7 bricks needed and the other one fewer, so the test pins the
    // limit itself.
    for (int i = 0; i < 7; ++i) rich.AddBrick();
    for (int i = 0; i < 6; ++i) poor.AddBrick();
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(rich.navState, RobotNavState::SHORTCUT);
    EXPECT_EQ(poor.navState, RobotNavState::AUTO) << "6 bricks do not pave it";
    EXPECT_EQ(shortcut->passCount, 1);
    EXPECT_EQ(rich.raceStats.shortcutsTaken, 1) << "the report counts it";
    EXPECT_EQ(poor.raceStats.shortcutsTaken, 0);
    // The agent keeps to the areas in its mask, so without the shortcut's bit it could not plan a
    // path over the strip even in the SHORTCUT state.
    EXPECT_NE(rich.navMeshAgent->areaMask & engine::NavAreaBit(RoleNavArea::AREA_SHORTCUT), 0u);
}


// The course builder's shortcut lies where robots run; one that carries the bricks to pave it
// comes upon it unaided and cuts across it, and only that one.
TEST_F(RaceTest, ARobotWithTheBricksTakesABuiltShortcutOnItsWay) {
    WriteScene("shortcut", BuildScene(nlohmann::ordered_json::parse(kShortCutCourse)).dump());
    StartLevel("shortcut");
    RunUntilPlay();
    engine::GameObject* strip = world->ActiveScene().FindObject("ShortCut0");
    ASSERT_NE(strip, nullptr);
    for (auto& handle : Mgr().robots) {
        handle->checkRandRate = 0; // straight for the finish, no brick runs
        for (int i = 0; i < 10; ++i) handle->AddBrick();
    }
    Robot* taker = nullptr;
    // Up to 20 seconds at 60 frames a second, as the robots have to run to the strip by
    // themselves.
    for (int i = 0; i < 60 * 20 && !taker; ++i) {
        Frame();
        for (auto& handle : Mgr().robots)
            if (handle->navState == RobotNavState::SHORTCUT) taker = handle.Get();
    }
    ASSERT_NE(taker, nullptr) << "no robot took the shortcut";
    EXPECT_EQ(strip->GetComponent<ShortCut>()->passCount, 1);
    const engine::Vec3 centre = strip->transform().Position();
    bool acrossTheStrip = false;
    // The gap is 10 long, from z 30 to 40, and the strip lies at its centre, so 5 past the centre
    // is the far island's edge.
    for (int i = 0; i < 60 * 5 && taker->transform().Position().z < centre.z + 5; ++i) {
        Frame();
        const engine::Vec3 p = taker->transform().Position();
        // The |= keeps an earlier hit: the robot is over the middle of the strip for a few frames,
        // and one of them is enough.
        acrossTheStrip |= std::abs(p.x - centre.x) < 3 && std::abs(p.z - centre.z) < 1;
    }
    EXPECT_TRUE(acrossTheStrip) << "the robot runs over the strip";
    EXPECT_GT(taker->transform().Position().z, centre.z + 5) << "and lands on the far island";
    // Half a second on solid ground gives a late fall time to show and the robot time to return to
    // AUTO.
    RunFor(0.5f);
    EXPECT_NE(taker->roleState, RoleState::DIE);
    EXPECT_EQ(taker->navState, RobotNavState::AUTO) << "back on the road, the shortcut is behind it";
}

// A shortcut sized by its length, as the builder once made them, needs 86 bricks where the
// course offers 12: the level check refuses it, naming it. The builder's own passes.
TEST_F(RaceTest, TheLevelCheckRefusesAShortcutNoRobotCouldTake) {
    nlohmann::ordered_json scene = BuildScene(nlohmann::ordered_json::parse(kShortCutCourse));
    for (auto& o : scene["objects"])
        if (o.value("name", "") == "ShortCut0") {
            // Written before the changes below, as o refers into the scene itself. The scene saved
            // after the loop is the altered one.
            WriteScene("built", scene.dump());
            o["scale"] = {6, 1, 10};
            o.erase("components");
            o.erase("overrides");
        }
    WriteScene("oldstyle", scene.dump());
    ASSERT_TRUE(world->LoadScene("built"));
    EXPECT_TRUE(CheckShortCuts(world->ActiveScene()).empty());
    // The level check is stricter than the loader: this scene loads, and the useless shortcut is
    // reported by CheckShortCuts alone.
    ASSERT_TRUE(world->LoadScene("oldstyle")) << "the race itself can still be held";
    const std::vector<std::string> problems = CheckShortCuts(world->ActiveScene());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("\"ShortCut0\" needs a stack of 86 bricks"), std::string::npos) << problems[0];
    EXPECT_NE(problems[0].find("at most 12"), std::string::npos) << problems[0];
}

} // namespace

namespace {

TEST_F(RaceTest, TheInterfaceCanBeDrivenByWidgetPathsAsAFingerWould) {
    ASSERT_TRUE(world->LoadScene("1"));
    ASSERT_TRUE(ui->WaitFor("Canvas/StartUI", 1)) << "the start screen opens on the level's first frames";
    ASSERT_TRUE(ui->Press("Canvas/StartUI/NameBar/ChangeNameBtn"));
    ui->Erase(6); // the field opens with the saved name, "Player"
    // A name whose letters take several bytes each must reach the saved value whole.
    ui->Type("铺路小王");
    EXPECT_EQ(PlayerSaver::GetName(), "铺路小王");
    ASSERT_TRUE(ui->Press("Canvas/StartUI/SideBar/SoundBtn"));
    EXPECT_FALSE(GameSaveData::SettingSaver::IsAudioOpen());
    ASSERT_TRUE(ui->Press("Canvas/StartUI/TapArea"));
    EXPECT_EQ(Mgr().gameState, GameState::Start);
    // The path no longer leads to a button, so the press reports false. A second tap cannot start
    // the race again.
    EXPECT_FALSE(ui->Press("Canvas/StartUI/TapArea")) << "gone once tapped";
}

} // namespace

namespace {

TEST_F(RaceTest, ARobotOffTheMeshAndAPropTakenByTwoRacersCrashNothing) {
    StartLevel("1");
    RunUntilPlay();
    // A robot far off the course: its agent finds no path and it simply stands and falls.
    Robot& lost = *Mgr().robots[0].Get();
    lost.transform().SetPosition({80, 0, 40});
    // Two racers run into the same prop in the same step: one takes it, once.
    engine::GameObject* shoes = world->Instantiate("course/Shoes");
    ASSERT_NE(shoes, nullptr);
    // The prop lies 1.5 units ahead of the player, and the robot is set 0.2 from it, so both are
    // within reach at once.
    const engine::Vec3 spot = ThePlayer().transform().Position() + ThePlayer().transform().Forward() * 1.5f;
    shoes->transform().SetPosition(spot);
    Robot& other = *Mgr().robots[1].Get();
    other.transform().SetPosition(spot - engine::Vec3(0, 0, 0.2f));
    RunFor(3);
    // Counts a racer by its flag or by a raised factor, so an effect that is half undone still
    // counts. None at all is accepted too; two would mean the prop was used twice.
    const int takers = int(ThePlayer().isPropAccel || ThePlayer().accelFactor > 1) + int(other.isPropAccel || other.accelFactor > 1);
    EXPECT_LE(takers, 1) << "a prop serves one racer";
    EXPECT_EQ(world->ActiveScene().FindObject("Shoes"), nullptr);
    EXPECT_NE(lost.roleState, RoleState::END);
}

} // namespace

namespace {

// The finishing list on show: "place name" per row, in order.
std::vector<std::string> ResultRows() {
    std::vector<std::string> rows;
    // With no results screen open the list comes back empty, so a test fails on its row count and
    // not on a null pointer.
    BalanceUI* results = UIMgr::FindScreen<BalanceUI>();
    if (!results) return rows;
    engine::Transform& box = results->rankContainer->transform();
    for (std::size_t i = 0; i < box.ChildCount(); ++i) {
        engine::GameObject& row = box.GetChild(i)->gameObject();
        // The container may hold rows that are switched off; they are not on show and must not
        // count as finishers.
        if (!row.ActiveSelf()) continue;
        const RankView* view = row.GetComponent<RankView>();
        rows.push_back(view->rankTxt->text + " " + view->nameTxt->text);
    }
    return rows;
}

TEST_F(RaceTest, TheHudCountsEveryRacerOnTheGridAsItIsPlaced) {
    StartLevel("1");
    const engine::Text& people = *UIMgr::FindScreen<GameUI>()->peopleTxt.Get();
    while (Mgr().gameState == GameState::Start) {
        // The player counts as one from the start. The check runs in each frame of the start
        // sequence, so the number must change in the same frame as a robot appears.
        ASSERT_EQ(people.text, std::to_string(1 + Mgr().robots.size()));
        Frame();
    }
    RunFor(1);
    EXPECT_EQ(people.text, "4") << "the whole field, all race long";
}

TEST_F(RaceTest, AWinThatRaisesTheLevelLeavesThisLevelsFieldOnTheResults) {
    // Set before the level is started: the field's size follows the saved level number and not the
    // scene's name.
    PlayerSaver::SetLevelId(2); // four racers here; level 3 would race five
    StartLevel("1");
    RunUntilPlay();
    const engine::Vec3 end = Mgr().levelEnd->endPoint->transform().Position();
    // One frame apiece gives the robots places 1 to 3, which leaves the player the fourth.
    for (auto& robot : Mgr().robots) {
        robot->transform().SetPosition(end);
        Frame();
    }
    ThePlayer().transform().SetPosition(end + engine::Vec3(0.5f, 0, 0));
    Frame();
    ASSERT_EQ(ThePlayer().rank, 4);
    // The last place also counts as a win, so the saved level goes up while the results are still
    // open. Sizes and awards read from now on must not follow the new number.
    ASSERT_EQ(PlayerSaver::GetLevelId(), 3);
    EXPECT_EQ(PlayerSaver::GetCoin(), 30);
    EXPECT_EQ(Mgr().GetRoleNum(), 4) << "this level's field, also after the win";
    RunFor(4); // every finisher reaches its stand; each arrival rebuilds the list
    const std::vector<std::string> rows = ResultRows();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3], "4 " + ThePlayer().roleName);

    BalanceUI& results = *UIMgr::FindScreen<BalanceUI>();
    // The order a watched advertisement reports in: tapped, completed, closed. The reward is three
    // times the place's coins on top of those paid, 30 + 90 = 120. Reckoned with level 3's field
    // of five, fourth place would be worth 37 and the sum would be 141.
    results.OnAdCLick();
    results.OnAdCompleted();
    results.OnAdClosed();
    EXPECT_EQ(PlayerSaver::GetCoin(), 30 + 3 * 30) << "the treble of last of four";
}

TEST_F(RaceTest, StoredLevelsAndCoinsAtTheEndsOfTheRangeRaceAndHold) {
    // The ends of the int range: a level or a balance already at INT_MAX stays there and does not
    // wrap. A win on a level below 1 counts as passing level 1 and saves 2, while a loss leaves
    // even a negative number untouched.
    const struct {
        int level, coins;
        bool win; // second place, or a loss
        int racers, levelAfter, coinsAfter;
    } cases[] = {
        {INT_MAX, INT_MAX - 10, true, -1, INT_MAX, INT_MAX}, // the whole grid; -1 stands for its size
        {INT_MAX - 1, 0, false, -1, INT_MAX - 1, 30},
        {-5, 0, true, 4, 2, 50},
        {-2147483647, INT_MAX, false, 4, -2147483647, INT_MAX}, // a loss keeps the stored number
        {INT_MIN, 0, true, 4, 2, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level);
        // Level and coins are stored before the scene is loaded, since the race reads them while
        // it is being prepared.
        PlayerSaver::SetLevelId(c.level);
        PlayerSaver::SetCoin(c.coins);
        StartLevel("1");
        RunUntilPlay();
        const int slots = int(Mgr().levelStart->standTrans.size());
        EXPECT_EQ(Mgr().GetRoleNum(), c.racers < 0 ? slots : c.racers);
        // The field includes the player, so there is one robot fewer than racers.
        EXPECT_EQ(int(Mgr().robots.size()), Mgr().GetRoleNum() - 1);
        if (c.win) {
            const engine::Vec3 end = Mgr().levelEnd->endPoint->transform().Position();
            Mgr().robots[0]->transform().SetPosition(end);
            Frame();
            ThePlayer().transform().SetPosition(end + engine::Vec3(0.5f, 0, 0));
            Frame();
            EXPECT_EQ(ThePlayer().rank, 2);
        } else {
            Mgr().GameOver(false);
        }
        EXPECT_TRUE(UIMgr::Instance->HasUI("BalanceUI"));
        // Read from the store by its key and not through PlayerSaver, so that the check sees the
        // raw number on record.
        EXPECT_EQ(engine::PrefsStore::Shared().GetInt("LevelId", 0), c.levelAfter);
        EXPECT_EQ(PlayerSaver::GetCoin(), c.coinsAfter);
        // Runs the results screen for a second with these values, so that trouble in its own
        // frames would show before the next case loads.
        RunFor(1);
    }
}

} // namespace

// The player's and the robots' templates hold the same brick styles, one per style id, each
// a patterned brick with visible edges.
TEST_F(RaceTest, PlayerAndRobotTemplatesHoldTheSameTwentyFourBrickStyles) {
    // Both templates are instantiated without a level, which is enough here: the styles are part
    // of the template and no frame needs to run.
    engine::GameObject* player = world->Instantiate("model/Player");
    engine::GameObject* robot = world->Instantiate("model/Robot");
    ASSERT_NE(player, nullptr);
    ASSERT_NE(robot, nullptr);
    const auto& styles = player->GetComponent<Player>()->blockMats;
    ASSERT_EQ(styles.size(), std::size_t(GameConst::BrickTotalCount));
    // Compares the lists element by element, order included. A style id is an index into the list,
    // so the same styles in another order would give robots and player different bricks for one
    // id.
    EXPECT_EQ(robot->GetComponent<Robot>()->blockMats, styles);
    for (std::size_t i = 0; i < styles.size(); ++i) {
        EXPECT_NE(styles[i].pattern, engine::SurfacePattern::None) << "style " << i;
        EXPECT_GT(styles[i].bevel, 0) << "style " << i;
    }
}
