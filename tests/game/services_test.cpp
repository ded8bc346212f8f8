// The native bridge gateway and the analytics record.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>

#include "engine/analytics/EventLog.h"
#include "engine/base/DataFolder.h"
#include "engine/platform/NativeBridge.h"
#include "engine/prefs/PrefsStore.h"
#include "game/core/GameSaveData.h"
#include "game/services/AnalyticsMgr.h"
#include "game/services/SdkInterface.h"
#include "support/FaultyDisk.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

namespace {

// The prefs store, the bridge pointer, the event log and the data folder are process-wide, so the
// destructor resets each of them for the next test. Its body runs before the members are
// destroyed: the bridge is unset while it still exists, and the files are closed before their
// folder goes.
struct ServicesTest : ::testing::Test {
    testsupport::TempDir data;
    engine::RecordingBridge bridge;
    ServicesTest() {
        engine::PrefsStore::Shared().Open(data.Path());
        engine::NativeBridge::SetCurrent(&bridge);
    }
    ~ServicesTest() override {
        engine::NativeBridge::SetCurrent(nullptr);
        engine::PrefsStore::Shared().Close();
        engine::EventLog::Shared().Close();
        engine::SetCurrentDataFolder("");
    }
};

// Vibration is on in a fresh store, as the first call shows without any setting being made.
// Switching it off stops even the getInstance lookup, while sharing and opening a page still go
// through. Each of those looks the instance up again.
TEST_F(ServicesTest, VibrationFollowsTheSettingAndMakesExactlyTwoCalls) {
    SdkInterface::Vibrate();
    EXPECT_EQ(bridge.calls, (std::vector<std::string>{"getInstance(Test)", "Vibrate({0,20},-1)"}));
    bridge.calls.clear();
    GameSaveData::SettingSaver::SetVibrateOpen(false);
    SdkInterface::Vibrate();
    EXPECT_TRUE(bridge.calls.empty());
    SdkInterface::SysShare("come race", "https://example.org", nullptr);
    SdkInterface::OpenUrl("https://example.org/page");
    EXPECT_EQ(bridge.calls, (std::vector<std::string>{"getInstance(Test)", "SysShare(come race)", "getInstance(Test)",
                                                      "OpenBrowser(https://example.org/page)"}));
}

TEST_F(ServicesTest, AnalyticsRecordsEveryEventInOrder) {
    engine::SetCurrentDataFolder(data.Path());
    AnalyticsMgr::Init();
    AnalyticsMgr::OnMissionBegin(7);
    AnalyticsMgr::OnMissionCompleted(7);
    AnalyticsMgr::OnEvent("Level7", "7");
    AnalyticsMgr::OnMissionFailed(8);
    // Closing ends the run's use of the file before the test reads it through a connection of its
    // own.
    engine::EventLog::Shared().Close();

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(data.File("analytics.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    // A null value is turned into visible text, because sqlite3_column_text returns a null pointer
    // for it and a string cannot be built from that. It also tells a null from an empty value:
    // begin and completed rows store null, a failed row stores an empty text, hence the trailing
    // space in "failed 8 ".
    sqlite3_prepare_v2(db, "SELECT kind, name, ifnull(value, '<null>'), run FROM events ORDER BY rowid", -1, &st,
                       nullptr);
    std::vector<std::string> rows;
    std::string run;
    while (sqlite3_step(st) == SQLITE_ROW) {
        rows.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + " " +
                       reinterpret_cast<const char*>(sqlite3_column_text(st, 1)) + " " +
                       reinterpret_cast<const char*>(sqlite3_column_text(st, 2)));
        run = reinterpret_cast<const char*>(sqlite3_column_text(st, 3));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    EXPECT_EQ(rows, (std::vector<std::string>{"begin 7 <null>", "completed 7 <null>", "custom Level7 7", "failed 8 "}));
    EXPECT_FALSE(run.empty());
}

// With no data folder the record opens nowhere else: not in the working folder, not under the
// home folders, not beside the progress store; the run says so once and its events go unsaid.
TEST_F(ServicesTest, AnalyticsWithoutAFolderDropsEventsQuietly) {
    namespace fs = std::filesystem;
    // Both folders start empty, so any file the record put in the working folder or under the home
    // folders would show in the checks at the end.
    testsupport::TempDir work, home;
    const fs::path cwd = fs::current_path();
    const char* oldHome = std::getenv("HOME");
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    // The values are copied because setenv may invalidate what getenv returned. The old pointers
    // are used afterwards only to tell a variable that was unset from one that was set but empty.
    const std::string savedHome = oldHome ? oldHome : "", savedXdg = oldXdg ? oldXdg : "";
    fs::current_path(work.Path());
    setenv("HOME", home.Path().c_str(), 1);
    setenv("XDG_DATA_HOME", (home.Path() + "/share").c_str(), 1);
    testsupport::LogCapture log;
    AnalyticsMgr::Init();
    AnalyticsMgr::OnMissionBegin(1);
    AnalyticsMgr::OnEvent("Level1", "1");
    // The state is read before Close, which would make it false in any case. The working folder
    // and the variables are then put back ahead of the checks and before the temporary folders are
    // removed.
    const bool open = engine::EventLog::Shared().IsOpen();
    engine::EventLog::Shared().Close();
    fs::current_path(cwd);
    if (oldHome) setenv("HOME", savedHome.c_str(), 1);
    else unsetenv("HOME");
    if (oldXdg) setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    else unsetenv("XDG_DATA_HOME");

    EXPECT_FALSE(open);
    EXPECT_EQ(log.CountLevel('E'), 1) << "one line for the run, none per event";
    EXPECT_TRUE(fs::is_empty(work.Path()));
    EXPECT_TRUE(fs::is_empty(home.Path()));
    EXPECT_FALSE(fs::exists(data.File("analytics.db")));
}

// Each pass is a run of its own, from Init to Close, with a fresh log capture. The second pass
// expecting one line again shows that the error is limited per run and not per process: four
// failing events, one line.
TEST_F(ServicesTest, AnalyticsOnAFailingDiskSaysSoOnceAndTheGameGoesOn) {
    engine::SetCurrentDataFolder(data.Path());
    for (auto fault : {testsupport::FaultyDisk::Fault::Full, testsupport::FaultyDisk::Fault::IoError}) {
        testsupport::FaultyDisk disk; // the record opens on a sound disk, which then fails
        AnalyticsMgr::Init();
        ASSERT_TRUE(engine::EventLog::Shared().IsOpen());
        disk.Set(fault);
        testsupport::LogCapture log;
        for (int level = 1; level <= 4; ++level) AnalyticsMgr::OnMissionBegin(level);
        EXPECT_EQ(log.CountLevel('E'), 1) << "one line for a run's failing events, not one per event";
        // The fault is lifted first, so that closing, and the next pass's opening, meet a sound
        // disk.
        disk.Set(testsupport::FaultyDisk::Fault::None);
        engine::EventLog::Shared().Close();
    }
}

// A batch's rows go to the file in one commit; a batch that cannot be written is said once,
// as a single failing event is, and nothing recorded before it is lost.
TEST_F(ServicesTest, AnalyticsBatchesCommitOnceAndAFailedOneKeepsWhatWasRecorded) {
    engine::SetCurrentDataFolder(data.Path());
    testsupport::FaultyDisk disk;
    AnalyticsMgr::Init();
    engine::EventLog& events = engine::EventLog::Shared();
    AnalyticsMgr::OnMissionBegin(1);
    // Taken after the first event, so that only commits made from here on are compared. The two
    // events inside the batch leave the count alone, and CommitBatch adds one for both.
    const auto before = events.Commits();
    events.BeginBatch();
    AnalyticsMgr::OnMissionCompleted(1);
    AnalyticsMgr::OnEvent("Level1", "1");
    EXPECT_EQ(events.Commits(), before);
    EXPECT_TRUE(events.CommitBatch());
    EXPECT_EQ(events.Commits(), before + 1);

    AnalyticsMgr::OnMissionBegin(2);
    testsupport::LogCapture log;
    {
        // This batch is committed by leaving the scope. Both events are recorded while the disk is
        // sound and the fault is set last, so it is the commit that fails.
        engine::EventLog::Batch batch(events);
        AnalyticsMgr::OnMissionCompleted(2);
        AnalyticsMgr::OnEvent("Level2", "2");
        disk.Set(testsupport::FaultyDisk::Fault::IoError);
    }
    // The disk is still failing, so this event is lost as well, but it adds no second error line
    // to the one the batch caused.
    AnalyticsMgr::OnMissionBegin(3);
    EXPECT_EQ(log.CountLevel('E'), 1);
    disk.Set(testsupport::FaultyDisk::Fault::None);
    events.Close();

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(data.File("analytics.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT kind || ' ' || name FROM events ORDER BY rowid", -1, &st, nullptr);
    std::vector<std::string> rows;
    while (sqlite3_step(st) == SQLITE_ROW) rows.push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    // The first batch is there in full. Of the second run of events only "begin 2" remains,
    // recorded before the failed batch; neither of that batch's rows was kept, nor was "begin 3".
    EXPECT_EQ(rows, (std::vector<std::string>{"begin 1", "completed 1", "custom Level1", "begin 2"}));
}

} // namespace
