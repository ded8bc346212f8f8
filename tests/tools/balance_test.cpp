// The balance tool's arithmetic on made-up races (rates, median, bands, verdicts) and one
// real race of the first scene played the way the tool plays them.
#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "support/TestSession.h"
#include "tools/BalanceRace.h"
#include "tools/BalanceSummary.h"

namespace {

// Makes a decided race with one racer more than robots, the extra one being the pilot. Robots in
// neither `finished` nor `fell` are the ones the summary calls stuck: Race(40, false, 2, 1) leaves
// 4 - 2 - 1 = 1. Fields not set here keep their defaults, so a test sets shortcuts and portals
// itself.
RaceOutcome Race(double seconds, bool won, int finished, int fell, int robots = 4) {
    RaceOutcome r;
    r.decided = true;
    r.racers = robots + 1;
    r.robots = robots;
    r.pilotWon = won;
    r.robotsFinished = finished;
    r.robotsFell = fell;
    r.raceSeconds = seconds;
    return r;
}

TEST(BalanceSummaryTest, BandsHoldForTheFirstThreeThenMoveLinearlyToTheLast) {
    struct Case {
        int ladder;
        double timeLow, timeHigh, winLow, winHigh;
    };
    // Place 14 of 25 is halfway from 3 to 25, as (14 - 3) / (25 - 3) = 0.5, so each of its limits
    // is the mean of the two ends: (20 + 60) / 2 = 40 for the low time, (45 + 110) / 2 = 77.5 for
    // the high one.
    for (const Case c : {Case{1, 20, 45, 0.70, 1.00}, Case{3, 20, 45, 0.70, 1.00}, Case{14, 40, 77.5, 0.45, 0.75},
                         Case{25, 60, 110, 0.20, 0.50}}) {
        SCOPED_TRACE(c.ladder);
        const SceneTargets t = TargetsFor(c.ladder, 25);
        EXPECT_DOUBLE_EQ(t.timeLow, c.timeLow);
        EXPECT_DOUBLE_EQ(t.timeHigh, c.timeHigh);
        // The win limits are decimal fractions with no exact binary form, so they get a tolerance.
        EXPECT_NEAR(t.winLow, c.winLow, 1e-9);
        EXPECT_NEAR(t.winHigh, c.winHigh, 1e-9);
    }
}

// The inputs are out of order on purpose: Median has to sort them. An even count gives the mean of
// the middle two, (20 + 30) / 2 = 25, and an empty list gives 0.
TEST(BalanceSummaryTest, MedianOfOddEvenAndNoValues) {
    EXPECT_DOUBLE_EQ(Median({30, 10, 20}), 20);
    EXPECT_DOUBLE_EQ(Median({40, 10, 30, 20}), 25);
    EXPECT_DOUBLE_EQ(Median({}), 0);
}

TEST(BalanceSummaryTest, RatesCountTheDecidedRacesAndUndecidedOnesFail) {
    std::vector<RaceOutcome> races = {Race(30, true, 4, 0), Race(20, true, 3, 1), Race(40, false, 2, 1),
                                      Race(25, true, 4, 0)};
    RaceOutcome lost;
    lost.racers = 5;
    lost.raceSeconds = 300; // never counted: the race was not decided
    races.push_back(lost);
    races[1].shortcutsTaken = 2;
    races[2].portalsUsed = 1;
    // Shares are taken over the 4 decided races with 4 robots each, 16 in all: 4 + 3 + 2 + 4 = 13
    // finished, 2 fell, 1 is stuck. The median is (25 + 30) / 2 = 27.5; with the undecided 300
    // counted it would be 30.
    const SceneRow row = Summarise("4", 2, 25, 2, true, races);
    EXPECT_EQ(row.races, 5);
    EXPECT_EQ(row.undecided, 1);
    EXPECT_DOUBLE_EQ(row.winRate, 0.75);
    EXPECT_DOUBLE_EQ(row.finishedShare, 13.0 / 16);
    EXPECT_DOUBLE_EQ(row.fellShare, 2.0 / 16);
    EXPECT_DOUBLE_EQ(row.stuckShare, 1.0 / 16);
    EXPECT_DOUBLE_EQ(row.medianSeconds, 27.5);
    // Counts races, not uses: the two shortcuts taken in one race make 1.
    EXPECT_EQ(row.shortcutRaces, 1);
    EXPECT_EQ(row.portalRaces, 1);
    EXPECT_EQ(row.failures, (std::vector<std::string>{"undecided", "stuck"}));
    EXPECT_NE(MarkdownRow(row).find("| FAIL (undecided, stuck) |"), std::string::npos);
}

TEST(BalanceSummaryTest, EachTargetMissedIsNamed) {
    struct Case {
        const char* name;
        std::vector<RaceOutcome> races;
        int ladder;
        bool hasShortcut;
        std::vector<std::string> failures;
    };
    // The median is 31 seconds and every race is won. That fits the first place's bands, but
    // misses the last place's 60 to 110 seconds and its win rate of at most 0.50.
    const std::vector<RaceOutcome> easy = {Race(30, true, 4, 0), Race(32, true, 3, 1)};
    const Case cases[] = {
        {"in every band", easy, 1, false, {}},
        {"a shortcut no robot took", easy, 1, true, {"shortcut"}},
        {"too quick and too easy for the last place", easy, 25, false, {"time", "win"}},
        {"too slow for the first", {Race(50, true, 4, 0)}, 1, false, {"time"}},
        {"95 % of the robots done is enough", {Race(30, true, 19, 0, 20)}, 1, false, {}},
        {"no race at all", {}, 1, false, {"no race"}},
    };
    // The whole list is compared, so a target named without cause fails too. With no races the
    // only failure is "no race", with no time or win failure from the zeros.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SceneRow row = Summarise("1", c.ladder, 25, 1, c.hasShortcut, c.races);
        EXPECT_EQ(row.failures, c.failures);
        EXPECT_EQ(row.Pass(), c.failures.empty());
    }
}

TEST(BalanceRaceTest, ARaceOfTheFirstSceneIsDecidedAndSummedUp) {
    BalanceRaceSettings settings;
    settings.assetsDir = testsupport::RepoAssets();
    settings.scene = "1";
    settings.levelId = 3; // five racers
    settings.seed = 11;
    const BalanceRaceResult result = PlayBalanceRace(settings);
    ASSERT_TRUE(result.sceneLoaded);
    const RaceOutcome& r = result.outcome;
    EXPECT_TRUE(r.decided);
    EXPECT_EQ(r.levelId, 3);
    EXPECT_EQ(r.racers, 5);
    EXPECT_EQ(r.robots, 4);
    // Not an equality: a robot may have neither finished nor fallen when the race is decided.
    EXPECT_LE(r.robotsFinished + r.robotsFell, r.robots);
    EXPECT_GT(r.raceSeconds, 0);
    EXPECT_FALSE(result.hasShortcut);
}

TEST(BalanceRaceTest, AMissingSceneIsReportedAndNotPlayed) {
    BalanceRaceSettings settings;
    settings.assetsDir = testsupport::RepoAssets();
    settings.scene = "no-such-scene";
    // Must exist before the race is asked for, to catch the error logged while the scene loads.
    testsupport::LogCapture log;
    EXPECT_FALSE(PlayBalanceRace(settings).sceneLoaded);
    EXPECT_TRUE(log.Contains("[E] balance: the scene \"no-such-scene\" cannot be loaded"));
}

} // namespace
