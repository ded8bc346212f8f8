// The headless run loop's bounds on an autoplayed run: each level has the whole bound to
// itself, and a run that ends before its levels are played says why and fails.
#include <gtest/gtest.h>

#include "app/GameRunner.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace {

RunResult Autoplay(const testsupport::TempDir& dir, int levels, double boundSeconds) {
    SessionSettings s;
    s.dataDir = dir.Path();
    s.assetsDir = PAVERUN_SOURCE_ASSETS;
    s.seed = 9;
    s.autoplay = true;
    s.levels = levels;
    s.autoplayBoundSeconds = boundSeconds;
    return RunHeadless(s);
}

TEST(AutoplayBound, EachLevelHasTheWholeBound) {
    testsupport::TempDir dir;
    const RunResult r = Autoplay(dir, 3, 90); // no level takes 90 s, the three together do
    ASSERT_GT(r.gameSeconds, 90);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.report["levelsPlayed"], 3);
    EXPECT_FALSE(r.report.contains("stoppedShort"));
    ASSERT_EQ(r.report["levels"].size(), 3u);
    for (const auto& level : r.report["levels"]) EXPECT_NE(level["result"], "unfinished");
}

TEST(AutoplayBound, ALevelPastTheBoundEndsTheRunWithTheReason) {
    testsupport::TempDir dir;
    testsupport::LogCapture log;
    const RunResult r = Autoplay(dir, 2, 5); // no race is decided within 5 s
    EXPECT_EQ(r.exitCode, kExitLevelsUnplayed);
    EXPECT_EQ(r.report["levelsAsked"], 2);
    EXPECT_EQ(r.report["levelsPlayed"], 0);
    const std::string why = "level 1 (scene \"1\") was not decided within 5 s of game time";
    EXPECT_EQ(r.report["stoppedShort"], why);
    EXPECT_TRUE(log.Contains("[E] Autoplay: 0 of 2 levels played: " + why));
    ASSERT_EQ(r.report["levels"].size(), 1u);
    EXPECT_EQ(r.report["levels"][0]["result"], "unfinished");
}

} // namespace
