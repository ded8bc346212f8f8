/*
 * Exercises a key-value store kept in an SQLite file, prefs.db, from typed reads to damaged files
 * and failing disks. Tests that touch the disk work in a temporary folder of their own, so none
 * depends on what another left. They check the store from two sides: through its own calls, and
 * from outside by raw bytes or a second SQLite connection. Two outcomes are kept apart: unusable
 * content is moved aside and replaced by a fresh file, while a sound file that cannot be written
 * stays untouched and the run goes on in memory. Byte comparisons come after the store is closed,
 * and faults are lifted only then.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/prefs/PrefsStore.h"
#include "tests/support/FaultyDisk.h"
#include "tests/support/Files.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using engine::PrefsStore;
using testsupport::FaultyDisk;
using testsupport::LogCapture;
using testsupport::ReadBytes;
using testsupport::TempDir;

namespace {

// Replaces whatever the file held. The stream closes on return, so the bytes are in place before a
// store opens the path. Binary mode keeps them exactly as given.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Everything in `folder` whose name starts with "prefs.db.damaged-" (companions excluded).
std::vector<fs::path> DamagedFiles(const std::string& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // A damaged store moved with its -wal and -shm files still counts as one, so the tests can
        // expect exactly one entry per damaged store.
        const bool companion = name.ends_with("-wal") || name.ends_with("-shm");
        if (name.starts_with("prefs.db.damaged-") && !companion) found.push_back(entry.path());
    }
    return found;
}

// What is at `path`: a file's bytes, or a folder's entries as "name: bytes" lines in name order.
std::string Contents(const fs::path& path) {
    // A missing path gives "", the same as an empty file. Folders recurse through the loop below.
    if (!fs::is_directory(path)) return fs::is_regular_file(path) ? ReadBytes(path.string()) : "";
    std::vector<std::string> entries;
    for (const auto& entry : fs::directory_iterator(path))
        entries.push_back(entry.path().filename().string() + ": " + Contents(entry.path()));
    // Directory iteration has no set order; without the sort, two snapshots of the same folder
    // could differ.
    std::sort(entries.begin(), entries.end());
    std::string out = "folder\n";
    for (const std::string& e : entries) out += e + "\n";
    return out;
}

// Returns void because the ASSERT macros can only be used in void functions. A failed one leaves
// this helper, not the test that called it.
void RunSql(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

std::string QueryText(const std::string& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    std::string result = "<none>";
    // The text belongs to the statement and is gone once that is finalized, so it is copied into
    // result first.
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    // The statement goes before the connection: sqlite3_close refuses to close while one is
    // outstanding. Finalizing a null statement does nothing, which covers a failed prepare.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return result;
}

} // namespace

TEST(PrefsStore, ReadsOfAnotherTypeOrAbsentKeysGiveTheDefault) {
    TempDir dir;
    PrefsStore store;
    ASSERT_TRUE(store.Open(dir.Path()));
    LogCapture log;

    EXPECT_EQ(store.GetInt("missing", 7), 7);
    EXPECT_EQ(store.GetString("missing", "d"), "d");
    EXPECT_FALSE(store.HasKey("missing"));

    ASSERT_TRUE(store.SetInt("Coin", 42));
    ASSERT_TRUE(store.SetString("Name", "小明"));
    EXPECT_EQ(store.GetInt("Coin", 0), 42);
    // The key exists but holds an integer, so a string read acts as if it were absent: no
    // conversion to "42" and, as the last check shows, no error logged.
    EXPECT_EQ(store.GetString("Coin", "d"), "d");
    // FindString has no default to fall back on, so it can tell an absent or differently typed
    // value from a stored empty string.
    EXPECT_EQ(store.FindString("Coin"), std::nullopt);
    EXPECT_EQ(store.GetString("Name", ""), "小明");
    EXPECT_EQ(store.GetInt("Name", -1), -1);

    // A key changes type when rewritten; an empty string is a value, not an absence.
    ASSERT_TRUE(store.SetString("Coin", ""));
    EXPECT_EQ(store.GetInt("Coin", 5), 5);
    EXPECT_EQ(store.FindString("Coin"), std::optional<std::string>(""));

    ASSERT_TRUE(store.DeleteKey("Coin"));
    EXPECT_FALSE(store.HasKey("Coin"));
    EXPECT_EQ(log.CountLevel('E'), 0);
}

TEST(PrefsStore, KeysAndValuesAreDataNotSql) {
    TempDir dir;
    PrefsStore store;
    ASSERT_TRUE(store.Open(dir.Path()));
    // Pasted into a quoted SQL literal, this key would close the literal and drop the table. It
    // must come back as an ordinary key.
    const std::string key = "x'); DROP TABLE prefs; --";
    // The length is spelled out because the text holds a NUL: without the 7, the string would end
    // after the five characters before it, and the test would not show that the whole value is
    // kept.
    const std::string value = std::string("a\"b'c\0d", 7);
    ASSERT_TRUE(store.SetString(key, value));
    // The smallest 32-bit int, the lower edge of what GetInt can give back.
    ASSERT_TRUE(store.SetInt("other", -2147483648));
    EXPECT_EQ(store.GetString(key, ""), value);
    EXPECT_EQ(store.GetInt("other", 0), -2147483648);
}

TEST(PrefsStore, ValuesSurviveReopenInTheSaveFormat) {
    TempDir dir;
    {
        // The inner scope destroys this store before the file is examined and reopened, so the
        // later reads cannot come from its memory.
        PrefsStore store;
        ASSERT_TRUE(store.Open(dir.Path()));
        EXPECT_EQ(store.Path(), dir.File("prefs.db"));
        ASSERT_TRUE(store.SetInt("LevelId", 6));
        ASSERT_TRUE(store.SetString("Skins", "0|5"));
        // Read back by another connection while this one is still open: the write is committed.
        EXPECT_EQ(QueryText(dir.File("prefs.db"), "SELECT value FROM prefs WHERE key = 'Skins'"), "0|5");
    }
    const std::string db = dir.File("prefs.db");
    // The stored type matters, not just the value: a number saved as text would make GetInt give
    // its default on the next run.
    EXPECT_EQ(QueryText(db, "SELECT typeof(value) FROM prefs WHERE key = 'LevelId'"), "integer");
    EXPECT_EQ(QueryText(db, "SELECT typeof(value) FROM prefs WHERE key = 'Skins'"), "text");
    // WAL mode is recorded in the database file itself, so a new connection reports it too.
    EXPECT_EQ(QueryText(db, "PRAGMA journal_mode"), "wal");

    PrefsStore again;
    LogCapture log;
    ASSERT_TRUE(again.Open(dir.Path()));
    EXPECT_EQ(again.GetInt("LevelId", 1), 6);
    EXPECT_EQ(again.GetString("Skins", "0"), "0|5");
    EXPECT_EQ(log.CountLevel('E'), 0);
    EXPECT_TRUE(DamagedFiles(dir.Path()).empty());
}

TEST(PrefsStore, AnExistingStoreWithExtraTablesIsKept) {
    TempDir dir;
    // The prefs table has the right shape; the unrelated notes table must not make the store count
    // the file as damaged.
    RunSql(dir.File("prefs.db"),
           "CREATE TABLE prefs(key TEXT PRIMARY KEY, value NOT NULL);"
           "INSERT INTO prefs VALUES('Coin', 300);"
           "CREATE TABLE notes(x);");
    PrefsStore store;
    ASSERT_TRUE(store.Open(dir.Path()));
    EXPECT_EQ(store.GetInt("Coin", 0), 300);
    EXPECT_TRUE(DamagedFiles(dir.Path()).empty());
}

// Each case leaves something unusable at prefs.db; the store must move it aside whole,
// say so, and work on a fresh file.
TEST(PrefsStore, DamagedStoreIsMovedAsideAndAFreshOneStarted) {
    // One way of spoiling prefs.db. The make functions capture nothing, which lets the lambdas
    // convert to plain function pointers.
    struct Case {
        const char* label;
        void (*make)(const TempDir&);
        const char* reason;  // part of the error line
    };
    const Case cases[] = {
        {"garbage bytes", [](const TempDir& d) { WriteBytes(d.File("prefs.db"), std::string(4096, '\x5a')); },
         "is not a database"},
        {"garbage with WAL companions",
         [](const TempDir& d) {
             WriteBytes(d.File("prefs.db"), "not a database at all, just some text that is long enough");
             // The companions must move together with the main file. Left behind, they would sit
             // beside the fresh prefs.db under the names SQLite uses for its own WAL files.
             WriteBytes(d.File("prefs.db-wal"), "wal bytes");
             WriteBytes(d.File("prefs.db-shm"), "shm bytes");
         },
         "is not a database"},
        {"SQLite header, then garbage",
         [](const TempDir& d) {
             // The first 16 bytes are the genuine SQLite signature, its closing NUL included,
             // hence the explicit length. Only the header fields after it are nonsense, so a check
             // of the signature alone would accept this file.
             WriteBytes(d.File("prefs.db"), std::string("SQLite format 3\0", 16) + std::string(200, '\xff'));
         },
         "is not a database"},
        {"broken table page",
         [](const TempDir& d) {
             const std::string path = d.File("prefs.db");
             RunSql(path,
                    "PRAGMA page_size=4096; CREATE TABLE prefs(key TEXT PRIMARY KEY, value NOT NULL);"
                    "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 300)"
                    " INSERT INTO prefs SELECT 'k' || x, x FROM n;");
             std::string bytes = ReadBytes(path);
             // Swaps 192 bytes for 192 others, offsets 8200 to 8391, so the file keeps its length
             // and its valid header. It still opens as a database, and the damage shows only when
             // the pages are checked.
             bytes.replace(2 * 4096 + 8, 192, 192, 'A');  // cell pointers of the table's root page
             WriteBytes(path, bytes);
         },
         "failed quick_check"},
        {"truncated database",
         [](const TempDir& d) {
             const std::string path = d.File("prefs.db");
             RunSql(path,
                    "PRAGMA page_size=4096; CREATE TABLE prefs(key TEXT PRIMARY KEY, value NOT NULL);"
                    "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 300)"
                    " INSERT INTO prefs SELECT 'k' || x, x FROM n;");
             // Keeps two pages, 8192 bytes. The header on the first page still counts the pages
             // that were cut off.
             fs::resize_file(path, 2 * 4096);
         },
         "is damaged"},
        {"wrong table shape", [](const TempDir& d) { RunSql(d.File("prefs.db"), "CREATE TABLE prefs(k, v);"); },
         "wrong shape"},
        {"prefs is a view",
         [](const TempDir& d) { RunSql(d.File("prefs.db"), "CREATE VIEW prefs AS SELECT 1 AS key, 2 AS value;"); },
         "not a table"},
        {"prefs.db is a folder",
         [](const TempDir& d) {
             // A folder has no bytes to compare, which is why Contents lists its entries; the file
             // inside has to survive the move.
             fs::create_directory(d.File("prefs.db"));
             WriteBytes(d.File("prefs.db/notes.txt"), "the player's own file");
         },
         "is not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        c.make(dir);
        const std::string db = dir.File("prefs.db");
        // Taken before Open, which moves the original away and puts a fresh file at the same path.
        const std::string before = Contents(db);
        const bool hadWal = fs::exists(dir.File("prefs.db-wal"));

        PrefsStore store;
        LogCapture log;
        // Damage is not a failed open: Open reports success because a working store on disk
        // results.
        ASSERT_TRUE(store.Open(dir.Path()));
        EXPECT_EQ(store.Path(), db);

        const auto damaged = DamagedFiles(dir.Path());
        // An ASSERT, since the checks below index damaged[0].
        ASSERT_EQ(damaged.size(), 1u);
        EXPECT_TRUE(fs::is_regular_file(db));
        EXPECT_EQ(Contents(damaged[0]), before) << "moved aside whole";
        if (hadWal) {
            EXPECT_EQ(ReadBytes(damaged[0].string() + "-wal"), "wal bytes");
            EXPECT_EQ(ReadBytes(damaged[0].string() + "-shm"), "shm bytes");
        }
        // Stops here if nothing was logged, as back() needs at least one line. The error must be
        // the last line and name the original path, the reason and where the old file went.
        ASSERT_EQ(log.CountLevel('E'), 1);
        const std::string& error = log.lines.back();
        EXPECT_NE(error.find(db), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_NE(error.find(damaged[0].string()), std::string::npos) << error;

        ASSERT_TRUE(store.SetInt("Coin", 5));
        EXPECT_EQ(store.GetInt("Coin", 0), 5);
    }
}

// Another program's connection that holds a lock on the store while in scope.
class LockHolder {
public:
    // Everything shuts out other connections' reads as well; Writes lets them read the file but
    // not change it.
    enum class Hold { Everything, Writes };
    LockHolder(const std::string& path, Hold hold) {
        sqlite3_open(path.c_str(), &_db);
        // In exclusive locking mode the first read takes the file for this connection alone.
        const char* sql = hold == Hold::Everything ? "PRAGMA locking_mode=EXCLUSIVE; SELECT count(*) FROM prefs;"
                                                   : "BEGIN IMMEDIATE;";
        // EXPECT rather than ASSERT, because a constructor cannot use the fatal form.
        EXPECT_EQ(sqlite3_exec(_db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(_db);
    }
    // Closing the connection drops its locks and rolls back the transaction that BEGIN IMMEDIATE
    // opened.
    ~LockHolder() { sqlite3_close(_db); }

private:
    sqlite3* _db = nullptr;
};

// Each case keeps the store from being written (or even read) while its file is sound. The
// file must stay exactly as it was, the player is told once, and the run goes on in memory.
TEST(PrefsStore, AStoreThatCannotBeWrittenIsLeftAsItIsAndTheRunGoesOnInMemory) {
    using Fault = FaultyDisk::Fault;
    // AtOpen breaks things before the store opens; OnAWrite lets it open soundly first, so the
    // failure meets a store that is already saving.
    enum class When { AtOpen, OnAWrite };
    // One way of blocking writes. The fault acts on the disk and lock adds a competing connection;
    // the rows about another program use only the lock.
    struct Case {
        const char* label;
        Fault fault;
        std::optional<LockHolder::Hold> lock;
        When when;
        bool olderJournal;  // the file is in rollback-journal mode, so opening it must write
        bool readsStored;   // what the file holds can still be read in this run
        const char* reason;
    };
    const Case cases[] = {
        {"disk I/O error on a write", Fault::IoError, {}, When::OnAWrite, false, true, "disk I/O error"},
        {"disk full on a write", Fault::Full, {}, When::OnAWrite, false, true, "the disk is full"},
        {"disk I/O error from the start", Fault::IoError, {}, When::AtOpen, false, true, "disk I/O error"},
        {"disk I/O error, older journal", Fault::IoError, {}, When::AtOpen, true, true, "disk I/O error"},
        {"disk full, older journal", Fault::Full, {}, When::AtOpen, true, true, "the disk is full"},
        {"read-only file", Fault::ReadOnly, {}, When::AtOpen, false, true, "is read-only"},
        {"file cannot be opened", Fault::CannotOpen, {}, When::AtOpen, false, false, "cannot be opened"},
        {"locked by another program", Fault::None, LockHolder::Hold::Everything, When::AtOpen, false, false,
         "is locked by another running program"},
        {"another program keeps writing", Fault::None, LockHolder::Hold::Writes, When::OnAWrite, false, true,
         "is locked by another running program"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const std::string db = dir.File("prefs.db");
        {
            // Closing this only connection folds its WAL back into prefs.db, so the snapshot below
            // holds all four values.
            PrefsStore first;
            ASSERT_TRUE(first.Open(dir.Path()));
            first.SetInt("Coin", 300);
            first.SetInt("LevelId", 7);
            first.SetInt("CurSkin", 5);
            first.SetString("Skins", "0|5");
        }
        // Has to come before the snapshot, since changing the journal mode rewrites part of the
        // file.
        if (c.olderJournal) RunSql(db, "PRAGMA journal_mode=DELETE;");
        const std::string before = ReadBytes(db);

        // Declared ahead of the store so that, if an ASSERT leaves early, the store is destroyed
        // first, then the lock, then the fault: the same order as the teardown below.
        FaultyDisk disk;
        std::optional<LockHolder> holder;
        auto breakIt = [&] {
            disk.Set(c.fault);
            // Built in place, because a copied LockHolder would close the same connection twice.
            if (c.lock) holder.emplace(db, *c.lock);
        };
        PrefsStore store;
        LogCapture log;
        if (c.when == When::AtOpen) breakIt();
        store.Open(dir.Path());
        if (c.when == When::OnAWrite) {
            // Shows that the store was sound until now, so the failure comes from the write and
            // not from opening.
            ASSERT_TRUE(store.IsSaving());
            breakIt();
        }

        // False means the value did not reach the disk, not that it was lost: the reads below
        // return 301 and 8, and the deleted key is gone for this run.
        EXPECT_FALSE(store.SetInt("Coin", 301));
        EXPECT_FALSE(store.SetInt("LevelId", 8));
        EXPECT_FALSE(store.SetString("Name", "Ann"));
        EXPECT_FALSE(store.DeleteKey("Skins"));
        EXPECT_FALSE(store.IsSaving());
        EXPECT_EQ(store.GetInt("Coin", 0), 301);
        EXPECT_EQ(store.GetInt("LevelId", 1), 8);
        EXPECT_EQ(store.GetString("Name", "Player"), "Ann");
        EXPECT_FALSE(store.HasKey("Skins"));
        // CurSkin is not written in this run, so it shows whether the file's values were loaded: 5
        // if they were, the default 0 if the file could not be read.
        EXPECT_EQ(store.GetInt("CurSkin", 0), c.readsStored ? 5 : 0);

        // Four refused changes, yet a single error: the player is told at the first failure and
        // not again.
        ASSERT_EQ(log.CountLevel('E'), 1);
        // Other levels may have logged lines as well, so the error is searched for. The count
        // above guarantees that one is found.
        const std::string error = *std::find_if(log.lines.begin(), log.lines.end(),
                                                [](const std::string& l) { return l.starts_with("[E]"); });
        EXPECT_TRUE(error.starts_with("[E] PrefsStore: progress is not being saved: " + db + " ")) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;

        // The store closes while the fault and the lock still hold, so it gets no chance to write
        // its in-memory values to a disk that works again.
        store.Close();
        holder.reset();
        disk.Set(Fault::None);
        EXPECT_EQ(ReadBytes(db), before);
        EXPECT_TRUE(DamagedFiles(dir.Path()).empty());

        // Once the disk is well again the progress is all there.
        PrefsStore again;
        ASSERT_TRUE(again.Open(dir.Path()));
        // The stored 300, not the 301 set in memory: changes refused during the blocked run do not
        // turn up later.
        EXPECT_EQ(again.GetInt("Coin", 0), 300);
        EXPECT_EQ(again.GetInt("LevelId", 1), 7);
        EXPECT_EQ(again.GetString("Skins", ""), "0|5");
    }
}

TEST(PrefsStore, RepeatedDamageKeepsEveryCopy) {
    TempDir dir;
    for (const char* bytes : {"first damaged copy, long enough to matter", "second damaged copy, also long"}) {
        // The second round overwrites the sound prefs.db that the first round left, so the store
        // has to move a damaged file aside twice in one folder. Reusing the first copy's name
        // would lose a copy.
        WriteBytes(dir.File("prefs.db"), bytes);
        PrefsStore store;
        ASSERT_TRUE(store.Open(dir.Path()));
    }
    std::vector<std::string> contents;
    for (const auto& path : DamagedFiles(dir.Path())) contents.push_back(ReadBytes(path.string()));
    // Names and directory order say nothing about which copy came first, so the contents are
    // compared sorted.
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first damaged copy, long enough to matter",
                                                  "second damaged copy, also long"}));
}

TEST(PrefsStore, UnusableFolderFallsBackToMemory) {
    TempDir dir;
    WriteBytes(dir.File("plain-file"), "x");
    PrefsStore store;
    LogCapture log;
    // A folder below a regular file can never be created, not even by root.
    EXPECT_FALSE(store.Open(dir.File("plain-file") + "/data"));
    EXPECT_TRUE(log.ContainsPrefix("[E] PrefsStore: progress is not being saved: cannot create "));
    // Open returned false, yet the store counts as open: IsOpen tells whether it can be used,
    // IsSaving whether values reach a file.
    EXPECT_TRUE(store.IsOpen());
    EXPECT_FALSE(store.IsSaving());
    EXPECT_TRUE(store.Path().empty());
    EXPECT_FALSE(store.SetInt("Coin", 9)) << "the value did not reach the disk";
    EXPECT_EQ(store.GetInt("Coin", 0), 9);
    // The refused SetInt adds no second error to the one logged by Open.
    EXPECT_EQ(log.CountLevel('E'), 1);
}

TEST(PrefsStore, ClosedStoreGivesDefaultsAndRefusesWrites) {
    // Never opened, unlike the in-memory fallback: here a write is refused outright and logged.
    PrefsStore store;
    LogCapture log;
    EXPECT_EQ(store.GetInt("Coin", 3), 3);
    EXPECT_EQ(store.GetString("Name", "Player"), "Player");
    EXPECT_FALSE(store.SetInt("Coin", 1));
    EXPECT_TRUE(log.Contains("[E] PrefsStore: cannot write \"Coin\": the store is not open"));
}

// Reads are served from memory: they cost no SQLite statement, and they give what a read of
// the file would, for values written elsewhere in any type too.
TEST(PrefsStore, ReadsComeFromMemoryAndMatchTheFile) {
    TempDir dir;
    {
        // Run only to create the file with the store's own table, so the rows below go into the
        // real schema.
        PrefsStore first;
        ASSERT_TRUE(first.Open(dir.Path()));
    }
    // Wide is 2 to the power 32, one past what 32 bits can hold; cut down to an int it would read
    // as 0. Text5 looks like a number but is stored as text.
    RunSql(dir.File("prefs.db"),
           "INSERT INTO prefs VALUES('Coin', 250), ('Name', 'Ann'), ('Wide', 4294967296), ('Real', 1.5),"
           "('Blob', x'00ff'), ('Text5', '5');");
    PrefsStore store;
    ASSERT_TRUE(store.Open(dir.Path()));
    // A copy taken after Open, so the statements that loaded the file are not counted against the
    // reads.
    const auto before = store.Counts();

    for (int frame = 0; frame < 100; ++frame) {
        EXPECT_EQ(store.GetInt("Coin", 0), 250);
        EXPECT_EQ(store.GetString("Name", ""), "Ann");
    }
    // Out of range gives the default, not a truncated number; a real is likewise not rounded to an
    // int.
    EXPECT_EQ(store.GetInt("Wide", -1), -1);
    EXPECT_EQ(store.GetInt("Real", -1), -1);
    EXPECT_EQ(store.FindString("Real"), std::nullopt);
    EXPECT_EQ(store.FindString("Blob"), std::nullopt);
    // The key is present even though neither typed read can return its value.
    EXPECT_TRUE(store.HasKey("Blob"));
    EXPECT_EQ(store.GetInt("Text5", -1), -1);
    EXPECT_EQ(store.GetString("Text5", ""), "5");
    EXPECT_FALSE(store.HasKey("missing"));
    // The 200 reads in the loop and the single ones after it ran no statement at all.
    EXPECT_EQ(store.Counts().statements, before.statements);

    // Every write is still one committed statement, seen by the next read.
    ASSERT_TRUE(store.SetInt("Coin", 260));
    ASSERT_TRUE(store.DeleteKey("Name"));
    // One commit for SetInt and one for DeleteKey, as neither is inside a batch.
    EXPECT_EQ(store.Counts().commits, before.commits + 2);
    EXPECT_EQ(store.GetInt("Coin", 0), 260);
    EXPECT_FALSE(store.HasKey("Name"));
    EXPECT_EQ(QueryText(dir.File("prefs.db"), "SELECT value FROM prefs WHERE key = 'Coin'"), "260");
}

TEST(PrefsStore, ABatchIsOneCommitOnDiskWhenItEnds) {
    TempDir dir;
    const std::string db = dir.File("prefs.db");
    PrefsStore store;
    ASSERT_TRUE(store.Open(dir.Path()));
    ASSERT_TRUE(store.SetInt("Coin", 100));
    const auto before = store.Counts();

    store.BeginBatch();
    EXPECT_TRUE(store.SetInt("Coin", 160));
    store.BeginBatch(); // a batch inside another joins it
    EXPECT_TRUE(store.SetInt("LevelId", 4));
    // Ends only the inner batch. It returns true but commits nothing, and the Name set after it
    // still belongs to the outer one.
    EXPECT_TRUE(store.CommitBatch());
    EXPECT_TRUE(store.SetString("Name", "Ann"));
    // Read back at once, but not on disk before the batch ends.
    EXPECT_EQ(store.GetInt("Coin", 0), 160);
    EXPECT_EQ(store.GetInt("LevelId", 1), 4);
    // A second connection still sees the old 100, while the store itself already answers 160.
    EXPECT_EQ(QueryText(db, "SELECT value FROM prefs WHERE key = 'Coin'"), "100");
    EXPECT_EQ(store.Counts().commits, before.commits);
    EXPECT_TRUE(store.CommitBatch());

    // Three values set across two nested batches cost one commit, made by the outermost
    // CommitBatch.
    EXPECT_EQ(store.Counts().commits, before.commits + 1);
    EXPECT_EQ(QueryText(db, "SELECT value FROM prefs WHERE key = 'Coin'"), "160");
    EXPECT_EQ(QueryText(db, "SELECT value FROM prefs WHERE key = 'LevelId'"), "4");
    EXPECT_EQ(QueryText(db, "SELECT value FROM prefs WHERE key = 'Name'"), "Ann");

    // A batch that writes nothing asks nothing of SQLite.
    const auto idle = store.Counts();
    { PrefsStore::Batch empty(store); }
    EXPECT_EQ(store.Counts().statements, idle.statements);
}

// A batch that cannot be committed fails as a single write does: the file keeps what it held
// before the batch, one error is logged, and the run goes on in memory with every value set.
TEST(PrefsStore, AFailedBatchLeavesTheFileAsItWasAndGoesOnInMemory) {
    using Fault = FaultyDisk::Fault;
    for (const Fault fault : {Fault::IoError, Fault::Full}) {
        SCOPED_TRACE(fault == Fault::IoError ? "I/O error" : "disk full");
        TempDir dir;
        const std::string db = dir.File("prefs.db");
        {
            PrefsStore first;
            ASSERT_TRUE(first.Open(dir.Path()));
            first.SetInt("Coin", 300);
            first.SetInt("CurSkin", 5);
        }
        // Read after the first store has closed and before the fault exists, so it is the sound
        // state the file must still have at the end.
        const std::string before = ReadBytes(db);
        FaultyDisk disk;
        PrefsStore store;
        ASSERT_TRUE(store.Open(dir.Path()));
        LogCapture log;

        store.BeginBatch();
        store.SetInt("Coin", 360);
        store.SetInt("LevelId", 2);
        // Set after both writes, so the failure falls on the commit and not on setting the values.
        disk.Set(fault);
        EXPECT_FALSE(store.CommitBatch());
        EXPECT_FALSE(store.IsSaving());
        EXPECT_EQ(log.CountLevel('E'), 1);
        EXPECT_EQ(store.GetInt("Coin", 0), 360);
        EXPECT_EQ(store.GetInt("LevelId", 1), 2);
        // Not part of the batch: values loaded from the file stay readable after the fall back to
        // memory.
        EXPECT_EQ(store.GetInt("CurSkin", 0), 5);
        // Later writes outside a batch keep reporting false, while memory goes on taking the new
        // value.
        EXPECT_FALSE(store.SetInt("Coin", 400));
        EXPECT_EQ(store.GetInt("Coin", 0), 400);

        store.Close();
        disk.Set(Fault::None);
        EXPECT_EQ(ReadBytes(db), before);
        PrefsStore again;
        ASSERT_TRUE(again.Open(dir.Path()));
        EXPECT_EQ(again.GetInt("Coin", 0), 300);
        // LevelId was new in the batch, so its absence, with Coin back at 300, shows that no part
        // of the batch was saved.
        EXPECT_FALSE(again.HasKey("LevelId"));
    }
}
