// The game session: what it sets up in the process is put back when it goes, so sessions
// made one after another play alike; its frame takes the platform's input and stops once
// the run is over.
#include <gtest/gtest.h>

#include "app/GameSession.h"
#include "engine/ads/AdEventQueue.h"
#include "engine/base/AssetReader.h"
#include "engine/base/DataFolder.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefsStore.h"
#include "support/TempDir.h"
#include "support/TestSession.h"

namespace {

// A session with no scene open, on the checkout's assets.
SessionSettings Bare(const testsupport::TempDir& data) {
    return testsupport::TestSession(PAVERUN_SOURCE_ASSETS, data.Path());
}

// The pilot plays from the boot.
SessionSettings Autoplay(const testsupport::TempDir& data) {
    SessionSettings s = Bare(data);
    s.firstScene = "boot";
    s.seed = 9;
    s.autoplay = true;
    return s;
}

// The report without the wall time, which differs from run to run.
nlohmann::ordered_json Played(GameSession& session) {
    while (!session.Over()) session.Frame(GameSession::kFixedStep);
    nlohmann::ordered_json report = session.Finish().report;
    report.erase("wallSeconds");
    return report;
}

TEST(GameSession, SessionsOneAfterAnotherLeaveNothingBehindAndPlayAlike) {
    const std::string root = engine::AssetReader::Shared().Root();
    const std::string folder = engine::CurrentDataFolder();
    const engine::AdNetwork* defaultAds = &engine::AdNetwork::Current();

    testsupport::TempDir first, dropped, again;
    nlohmann::ordered_json firstReport;
    {
        GameSession session(Autoplay(first));
        EXPECT_EQ(engine::AssetReader::Shared().Root(), PAVERUN_SOURCE_ASSETS);
        EXPECT_EQ(engine::CurrentDataFolder(), first.Path());
        EXPECT_NE(&engine::AdNetwork::Current(), defaultAds) << "the session's own house network";
        firstReport = Played(session);
    }
    ASSERT_EQ(firstReport["levelsPlayed"], 1);
    {
        // Dropped in the middle of the race, its finger on the screen and ads on their way.
        SessionSettings s = Autoplay(dropped);
        s.frames = 1500;
        GameSession session(s);
        while (!session.Over()) session.Frame(GameSession::kFixedStep);
        ASSERT_TRUE(engine::Input::PointerHeld()) << "the pilot is steering";
    }
    EXPECT_EQ(engine::AssetReader::Shared().Root(), root);
    EXPECT_EQ(engine::CurrentDataFolder(), folder);
    EXPECT_FALSE(engine::PrefsStore::Shared().IsOpen());
    EXPECT_EQ(&engine::AdNetwork::Current(), defaultAds);
    EXPECT_EQ(engine::AdEventQueue::Shared().PendingCount(), 0u);
    EXPECT_FALSE(engine::Input::PointerHeld());

    GameSession session(Autoplay(again));
    EXPECT_EQ(Played(session), firstReport);
}

// A world system that notes what the input step sees.
struct InputWatch : engine::WorldSystem {
    std::vector<bool> pressed;
    void OnInput(engine::World&) override { pressed.push_back(engine::Input::PointerDown()); }
};

TEST(GameSession, AFrameStepsWithThePlatformsInputUntilTheRunIsStopped) {
    testsupport::TempDir data;
    GameSession session(Bare(data));
    InputWatch watch;
    session.World().AddSystem(&watch);

    session.Frame(0.02f, [] { engine::Input::SetPointer({10, 10}, true); });
    session.Frame(0.02f);
    EXPECT_EQ(watch.pressed, (std::vector<bool>{true, false})) << "what the platform hands over is this frame's";
    EXPECT_NEAR(session.World().Clock().time, 0.04, 1e-6);

    session.Stop("the window was closed");
    session.Stop("a second reason");
    session.Frame(0.02f);
    EXPECT_EQ(session.World().Clock().frameCount, 2) << "no frame once the run is over";
    EXPECT_EQ(session.EndReason(), "the window was closed");
    EXPECT_EQ(session.Finish().exitCode, 0) << "only an autoplayed run promises its levels";
    session.World().RemoveSystem(&watch);
}

TEST(GameSession, AVariableStepFollowsTheWallClockUpToItsBound) {
    testsupport::TempDir data;
    SessionSettings s = Bare(data);
    struct Case {
        bool autoplay, fixedStep;
        double wall;
        float step;
    };
    for (const Case c : {Case{false, false, 0.025, 0.025f}, Case{false, false, 2.0, GameSession::kMaxStep},
                         Case{false, false, -1.0, 0.0f}, Case{false, true, 0.025, GameSession::kFixedStep},
                         Case{true, false, 2.0, GameSession::kFixedStep}}) {
        s.autoplay = c.autoplay;
        s.fixedStep = c.fixedStep;
        const GameSession session(s);
        EXPECT_FLOAT_EQ(session.StepFor(c.wall), c.step) << c.autoplay << c.fixedStep << " " << c.wall;
    }
}

} // namespace
