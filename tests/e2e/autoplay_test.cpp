// The binary plays level 1 on its own, as a new player would see it run.
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/prefs/PrefsStore.h"
#include "support/TempDir.h"

namespace {

nlohmann::json Play(const testsupport::TempDir& dir, const std::string& name, int seed) {
    const std::string data = dir.File(name), report = dir.File(name + ".json");
    const std::string command = std::string(PAVERUN_BINARY) + " --headless --autoplay --seed " + std::to_string(seed) +
                                " --data-dir " + data + " --report " + report + " 2>/dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(report);
    return nlohmann::json::parse(in, nullptr, false);
}

TEST(Autoplay, PlaysLevelOneToItsEndTheSameWayForTheSameSeed) {
    testsupport::TempDir dir;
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
        for (const char* key : {"name", "isPlayer", "rank", "roleState", "score", "bricksLaid", "died", "finishSeconds"})
            EXPECT_TRUE(r.contains(key)) << key;
        EXPECT_TRUE(r["rank"] != -1 || r["roleState"] == "DIE") << "every racer has a place or is out";
    }

    // The stored level moved on exactly when the race was won.
    engine::PrefsStore store;
    store.Open(dir.File("a"));
    EXPECT_EQ(store.GetInt("LevelId", 1), level["result"] == "win" ? 2 : 1);
    EXPECT_EQ(store.GetInt("Coin", 0), level["coinsAfter"].get<int>());

    first.erase("wallSeconds");
    second.erase("wallSeconds");
    EXPECT_EQ(first, second) << "the same seed gives the same race";
}

} // namespace
