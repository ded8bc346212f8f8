// The binary plays level 1 on its own, as a new player would see it run.
#include <algorithm>
#include <cstdlib>
#include <sqlite3.h>
#include <sys/wait.h>
#include <thread>
#include <vector>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/prefs/PrefsStore.h"
#include "support/Files.h"
#include "support/TempDir.h"

namespace {

using testsupport::ReadBytes;

// Runs the binary with autoplay on the data folder dir/name; its report is parsed, its stderr
// kept in dir/name.err.
nlohmann::json Play(const testsupport::TempDir& dir, const std::string& name, int seed, const std::string& extra = "",
                    int expectedExit = 0) {
    const std::string data = dir.File(name), report = dir.File(name + ".json");
    // The extra text is spliced into the shell command as it stands, so it can hold several
    // options.
    const std::string command = std::string(PAVERUN_BINARY) + " --headless --autoplay --seed " + std::to_string(seed) +
                                " " + extra + " --data-dir " + data + " --report " + report + " 2>" + dir.File(name + ".err");
    const int status = std::system(command.c_str());
    // The exit code means something only if the process exited by itself, so that is tested first.
    // A mismatch is recorded without stopping, and the report is still returned.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == expectedExit) << command << " gave " << status;
    std::ifstream in(report);
    // With exceptions off, a missing or broken report comes back as a discarded value, which
    // callers check before reading fields.
    return nlohmann::json::parse(in, nullptr, false);
}

// Three levels on seed 3 play exactly as the checked-in report says, wall seconds aside: a
// change made for speed or tidiness must not move a single racer. A change that means to alter
// the race refreshes the file (PAVERUN_REFRESH_REPORT=1 writes it; commit it with the change).
TEST(Autoplay, SeedThreeGivesTheCheckedInReport) {
    testsupport::TempDir dir;
    nlohmann::json report = Play(dir, "golden", 3, "--levels 3");
    ASSERT_FALSE(report.is_discarded());
    report.erase("wallSeconds");
    const std::string golden = PAVERUN_TEST_DATA "/report-seed3-3levels.json";
    // Being set is enough, whatever the value. The test then ends as skipped, so a refresh does
    // not count as a comparison that passed.
    if (std::getenv("PAVERUN_REFRESH_REPORT")) {
        std::ofstream(golden) << report.dump(1, ' ', false) << "\n";
        GTEST_SKIP() << "wrote " << golden;
    }
    std::ifstream in(golden);
    const nlohmann::json expected = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(expected.is_discarded()) << golden;
    EXPECT_EQ(report, expected) << "differences (a JSON patch from the checked-in report):\n"
                                << nlohmann::json::diff(expected, report).dump(1).substr(0, 4000);
}

TEST(Autoplay, PlaysLevelOneToItsEndTheSameWayForTheSameSeed) {
    testsupport::TempDir dir;
    // Each run gets its own data folder, so both start without stored progress; in a shared one
    // the second would carry on from the first.
    nlohmann::json first = Play(dir, "a", 11), second = Play(dir, "b", 11);
    ASSERT_FALSE(first.is_discarded());
    for (const char* key : {"seed", "frames", "gameSeconds", "wallSeconds", "levels"}) EXPECT_TRUE(first.contains(key)) << key;
    ASSERT_EQ(first["levels"].size(), 1u);
    const auto& level = first["levels"][0];
    EXPECT_EQ(level["levelId"], 1);
    EXPECT_EQ(level["scene"], "1");
    EXPECT_NE(level["result"], "unfinished");
    ASSERT_EQ(level["racers"].size(), 4u);
    for (const auto& r : level["racers"]) {
        for (const char* key : {"name", "isPlayer", "rank", "roleState", "score", "bricksLaid", "died", "finishSeconds",
                                "shortcuts", "portals", "props"})
            EXPECT_TRUE(r.contains(key)) << key;
        EXPECT_TRUE(r["rank"] != -1 || r["roleState"] == "DIE") << "every racer has a place or is out";
    }

    // The stored level moved on exactly when the race was won.
    engine::PrefsStore store;
    // The binary has exited by now, so the store holds its final values. The defaults of 1 and 0
    // stand in for keys the run did not write.
    store.Open(dir.File("a"));
    EXPECT_EQ(store.GetInt("LevelId", 1), level["result"] == "win" ? 2 : 1);
    EXPECT_EQ(store.GetInt("Coin", 0), level["coinsAfter"].get<int>());

    first.erase("wallSeconds");
    second.erase("wallSeconds");
    EXPECT_EQ(first, second) << "the same seed gives the same race";
}

TEST(Autoplay, PlaysSeveralLevelsTheSameWayForTheSameSeedWhileTheMachineIsBusy) {
    // Two runs side by side, so the machine schedules their threads differently.
    testsupport::TempDir dir;
    nlohmann::json first, second;
    std::thread other([&] { second = Play(dir, "b", 9, "--levels 4"); });
    first = Play(dir, "a", 9, "--levels 4");
    // The other thread writes second, so it may be read only after the join.
    other.join();
    ASSERT_FALSE(first.is_discarded());
    ASSERT_FALSE(second.is_discarded());
    ASSERT_EQ(first["levels"].size(), 4u);
    first.erase("wallSeconds");
    second.erase("wallSeconds");
    EXPECT_EQ(first, second) << "the same seed gives the same levels, with the ads in them";
}

TEST(Autoplay, WritesTheReportWhenAStoredNameIsNotUtf8) {
    testsupport::TempDir dir;
    {
        // The inner scope ends this store before the binary opens the same folder.
        engine::PrefsStore store;
        store.Open(dir.File("d"));
        // The bytes 0xff and 0xfe occur in no UTF-8 text. The report is expected to carry one
        // U+FFFD for each, with the letters around them unchanged.
        store.SetString("Name", "Pa\xff\xfever");
    }
    const nlohmann::json r = Play(dir, "d", 3);
    ASSERT_FALSE(r.is_discarded()) << "the report is there and is JSON";
    const std::string replaced = "Pa\uFFFD\uFFFDver";
    EXPECT_EQ(r["progress"]["Name"], replaced);
    ASSERT_EQ(r["levels"].size(), 1u);
    int players = 0;
    for (const auto& racer : r["levels"][0]["racers"])
        if (racer["isPlayer"] == true) {
            ++players;
            EXPECT_EQ(racer["name"], replaced);
        }
    // The count also fails a report without a player, where the name check in the loop would not
    // have run.
    EXPECT_EQ(players, 1);
}

TEST(Autoplay, ARunThatEndsBeforeItsLevelsSaysWhyAndFails) {
    testsupport::TempDir dir;
    const nlohmann::json r = Play(dir, "d", 3, "--levels 2 --seconds 20", 3);
    ASSERT_FALSE(r.is_discarded());
    const std::string why = "the bound of 20 s of game time was reached";
    EXPECT_EQ(r["stoppedShort"], why);
    EXPECT_EQ(r["levelsAsked"], 2);
    EXPECT_EQ(r["levelsPlayed"], 0);
    EXPECT_NE(ReadBytes(dir.File("d.err")).find("[W] Autoplay: 0 of 2 levels played: " + why + "\n"), std::string::npos);
}

} // namespace

namespace {

struct Row {
    std::string kind, name, value;
};

std::vector<Row> AnalyticsRows(const std::string& file) {
    std::vector<Row> rows;
    sqlite3* db = nullptr;
    // Read-only mode does not create a missing file: the open fails and the result is empty.
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return rows;
    sqlite3_stmt* st = nullptr;
    // The ifnull matters because a null column comes back as a null pointer, from which no
    // std::string can be built. Ordering by rowid keeps the rows in the order they were inserted.
    sqlite3_prepare_v2(db, "SELECT kind, name, ifnull(value, '') FROM events ORDER BY rowid", -1, &st, nullptr);
    // A failed prepare leaves st null, which skips the loop; sqlite3_finalize accepts null.
    while (st && sqlite3_step(st) == SQLITE_ROW)
        rows.push_back({reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                        reinterpret_cast<const char*>(sqlite3_column_text(st, 1)),
                        reinterpret_cast<const char*>(sqlite3_column_text(st, 2))});
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// Rebuilds the wins, coins and mission events of ten levels from the report's level list, then
// holds the stored progress and the analytics rows to them. It returns void because the ASSERT
// macros need that.
void CheckTenLevels(const std::string& extra, bool adsWork) {
    testsupport::TempDir dir;
    const std::string data = dir.File("d"), report = dir.File("r.json");
    const std::string command = std::string(PAVERUN_BINARY) + " --headless --autoplay --levels 10 --seed 5 " + extra +
                                " --data-dir " + data + " --report " + report + " 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(report);
    const nlohmann::json r = nlohmann::json::parse(in, nullptr, false);
    ASSERT_FALSE(r.is_discarded());
    const auto& levels = r["levels"];
    ASSERT_EQ(levels.size(), 10u);
    int wins = 0, coins = 0;
    std::vector<std::string> expected; // the mission events, in order
    for (const auto& level : levels) {
        EXPECT_NE(level["result"], "unfinished");
        EXPECT_EQ(level["coinsBefore"].get<int>(), coins) << "coins carry from level to level";
        coins = level["coinsAfter"].get<int>();
        const std::string id = std::to_string(level["levelId"].get<int>());
        // Checked before wins is raised, so a lost level is expected again: win, loss, win gives
        // ids 1, 2, 2 and a stored LevelId of 3.
        EXPECT_EQ(level["levelId"].get<int>(), 1 + wins) << "the level moves on once per win";
        expected.push_back("begin " + id);
        if (level["result"] == "win") {
            ++wins;
            expected.push_back("completed " + id);
        } else {
            expected.push_back("failed " + id);
        }
    }
    const auto& progress = r["progress"];
    EXPECT_EQ(progress.value("LevelId", 1), 1 + wins);
    EXPECT_EQ(progress.value("Coin", 0), coins);
    // Every draw the store paid for is a skin or brick style owned now.
    const int coinDraws = progress.value("CoinBuy", 0), adDraws = progress.value("ADaward", 0);
    // Items are separated by bars, so "0|3|5" has two bars and three items. A key that was not
    // stored counts as the single item "0".
    auto owned = [&](const char* key) {
        const std::string list = progress.value(key, std::string("0"));
        return int(std::count(list.begin(), list.end(), '|')) + 1;
    };
    // The 2 takes off the starting skin and the starting brick style. With Skins "0|3|5" and
    // Bricks "0" that is 3 + 1 - 2 = 2 draws.
    EXPECT_EQ(owned("Skins") + owned("Bricks") - 2, coinDraws + adDraws);
    if (adsWork) {
        EXPECT_GT(r["pilot"]["adsClosedEarly"].get<int>(), 0) << "ads closed with the panel's close button";
    }
    if (!adsWork) {
        EXPECT_FALSE(progress.contains("ADaward")) << "no ad, no reward";
        EXPECT_FALSE(progress.contains("AdBalanceAward"));
    }

    std::vector<std::string> missions;
    for (const Row& row : AnalyticsRows(data + "/analytics.db")) {
        // Rows of kinds other than custom are taken as mission events and joined as "begin 1", the
        // form used in expected.
        if (row.kind != "custom") missions.push_back(row.kind + " " + row.name);
        else if (!adsWork) {
            // Searching backwards from position 0 can match only at the start, so this tests for a
            // prefix.
            EXPECT_TRUE(row.name.rfind("X3AD", 0) != 0 && row.name.rfind("ADaward", 0) != 0) << row.name;
        }
    }
    EXPECT_EQ(missions, expected);
}

TEST(Autoplay, PlaysTenLevelsInARowWithTheStoreAndTheRewards) { CheckTenLevels("", true); }

TEST(Autoplay, PlaysTenLevelsWhenNoAdEverLoads) { CheckTenLevels("--ad-fail-rate 1", false); }

} // namespace
