// The boot scene end to end: the stored level number picks the level scene, and damaged
// input still ends on a level.
#include <climits>
#include <filesystem>
#include <gtest/gtest.h>

#include "engine/base/AssetReader.h"
#include "engine/prefs/PrefsStore.h"
#include "game/core/GameSaveData.h"
#include "game/core/StaticDataHelper.h"
#include "game/core/StaticNameMgr.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/TestSession.h"

namespace {

// A game session with no scene open; each test boots in it as often as it likes.
struct BootTest : ::testing::Test {
    // Declared before the session because members are built in declaration order and the session's
    // initializer reads this folder's path; on teardown the session goes first.
    testsupport::TempDir data;
    GameSession session{testsupport::TestSession(testsupport::RepoAssets(), data.Path())};

    // Opens the boot scene and runs frames until the level has been switched to.
    std::string Boot() {
        // Has to be EXPECT: gtest's ASSERT macros return without a value, which a function
        // returning a string cannot do.
        EXPECT_TRUE(session.World().LoadScene("boot"));
        for (int i = 0; i < 3; ++i) session.Frame(GameSession::kFixedStep);
        return session.World().ActiveScene().Name();
    }
};

TEST_F(BootTest, StoredLevelChoosesTheScene) {
    const std::vector<std::pair<int, std::string>> cases = {{1, "1"}, {5, "5"}, {6, "17"}, {13, "23"}, {2175, "15"}};
    {
        testsupport::LogCapture log;
        EXPECT_EQ(Boot(), "1") << "a fresh store starts at level 1";
        EXPECT_TRUE(log.Contains("[I] Start Scene:1"));
        EXPECT_TRUE(log.Contains("[I] Scene加载完成。。。"));
        EXPECT_EQ(log.CountLevel('E'), 0);
    }
    for (const auto& [level, scene] : cases) {
        // Each boot reads the level afresh, so one session can go through all the cases. Level 5
        // still plays scene "5", while level 6 plays "17".
        GameSaveData::PlayerSaver::SetLevelId(level);
        EXPECT_EQ(Boot(), scene) << "level " << level;
    }
}

TEST_F(BootTest, ALevelBelowOneBootsLevelOneAndKeepsTheStore) {
    for (int level : {0, -3, -2147483647, INT_MIN}) {
        GameSaveData::PlayerSaver::SetLevelId(level);
        testsupport::LogCapture log;
        EXPECT_EQ(Boot(), "1") << level;
        EXPECT_TRUE(log.ContainsPrefix("[E] PlayerSaver: " + engine::PrefsStore::Shared().Path() +
                                       ": \"LevelId\" is " + std::to_string(level)))
            << level;
        // Read straight from the store, since GetLevelId would turn -3 into 1 and hide whether the
        // boot had rewritten the key.
        EXPECT_EQ(engine::PrefsStore::Shared().GetInt("LevelId", 1), level) << "the stored level is left as it was";
    }
}

TEST_F(BootTest, ALevelWithoutASceneFallsBackToSceneOneAndKeepsTheStore) {
    testsupport::TempDir assets;
    // The scene is removed from a copy, so the repository's own assets stay whole for the other
    // tests.
    std::filesystem::copy(testsupport::RepoAssets(), assets.Path(), std::filesystem::copy_options::recursive);
    std::filesystem::remove(assets.File("scenes/3.json"));
    engine::AssetReader::Shared().SetRoot(assets.Path());
    GameSaveData::PlayerSaver::SetLevelId(3);
    testsupport::LogCapture log;
    EXPECT_EQ(Boot(), "1");
    // Level 3 is in range and asks for scene "3", so this fallback comes from the failed scene
    // load, not from the check for levels below one.
    EXPECT_TRUE(log.ContainsPrefix("[E] No scene \"3\""));
    EXPECT_EQ(GameSaveData::PlayerSaver::GetLevelId(), 3) << "the stored level is left as it was";
}

TEST_F(BootTest, AMissingNameTableStillLoadsTheLevel) {
    testsupport::TempDir assets;
    std::filesystem::copy(testsupport::RepoAssets(), assets.Path(), std::filesystem::copy_options::recursive);
    std::filesystem::remove_all(assets.File("StaticData"));
    engine::AssetReader::Shared().SetRoot(assets.Path());
    StaticDataHelper::ResetPath();
    testsupport::LogCapture log;
    EXPECT_EQ(Boot(), "1");
    // The table is a process-wide instance, so zero also means that a failed load keeps no records
    // from an earlier boot.
    EXPECT_EQ(StaticNameMgr::Instance().GetTotal(), 0);
    EXPECT_GE(log.CountLevel('E'), 1);
}

} // namespace
