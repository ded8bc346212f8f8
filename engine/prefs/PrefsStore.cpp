#include "engine/prefs/PrefsStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>

#include "engine/base/DataFolder.h"
#include "engine/base/Log.h"
#include "engine/base/Text.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Long enough to ride out another process's write, short enough not to freeze a frame for
// long if something holds the file.
constexpr int kBusyTimeoutMs = 2000;

constexpr const char* kMemory = ":memory:";

// Why a location could not serve as the store.
struct Problem {
    std::string what;   // a clause that follows the file name: "is not a database: ..."
    bool busy = false;  // held by someone else: not damage, so the file is left where it is
};

void Describe(sqlite3* db, int rc, Problem* problem) {
    const std::string detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    switch (rc & 0xff) {
    case SQLITE_NOTADB: problem->what = "is not a database: " + detail; break;
    case SQLITE_CORRUPT: problem->what = "is damaged: " + detail; break;
    case SQLITE_CANTOPEN: problem->what = "cannot be opened: " + detail; break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        problem->what = "is in use by another process: " + detail;
        problem->busy = true;
        break;
    default: problem->what = "cannot be used: " + detail; break;
    }
}

bool SameName(const unsigned char* text, const char* expected) {
    if (!text) return false;
    for (; *text && *expected; ++text, ++expected)
        if (std::tolower(*text) != std::tolower(static_cast<unsigned char>(*expected))) return false;
    return *text == 0 && *expected == 0;
}

// Only our own table shape is trusted: key TEXT PRIMARY KEY, value NOT NULL, nothing else.
// Returns false with `problem` set when the table exists in another shape.
bool CheckShape(sqlite3* db, Problem* problem) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT type FROM sqlite_schema WHERE name = 'prefs' COLLATE NOCASE", -1,
                                &stmt, nullptr);
    if (rc != SQLITE_OK) {
        Describe(db, rc, problem);
        return false;
    }
    rc = sqlite3_step(stmt);
    const bool exists = rc == SQLITE_ROW;
    const bool isTable = exists && SameName(sqlite3_column_text(stmt, 0), "table");
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        Describe(db, rc, problem);
        return false;
    }
    if (!exists) return true;  // a fresh file: the table is created next
    if (!isTable) {
        problem->what = "has a prefs entry that is not a table";
        return false;
    }

    rc = sqlite3_prepare_v2(db, "PRAGMA table_info(prefs)", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        Describe(db, rc, problem);
        return false;
    }
    std::string columns;
    int count = 0;
    bool keyOk = false, valueOk = false;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const unsigned char* name = sqlite3_column_text(stmt, 1);
        const unsigned char* type = sqlite3_column_text(stmt, 2);
        const bool notNull = sqlite3_column_int(stmt, 3) != 0;
        const int pk = sqlite3_column_int(stmt, 5);
        if (count == 0) keyOk = SameName(name, "key") && SameName(type, "TEXT") && pk == 1;
        if (count == 1) valueOk = SameName(name, "value") && notNull && pk == 0;
        columns += Cat(count ? ", " : "", name ? reinterpret_cast<const char*>(name) : "",
                       (type && *type) ? " " : "", type ? reinterpret_cast<const char*>(type) : "",
                       notNull ? " NOT NULL" : "", pk ? " PRIMARY KEY" : "");
        ++count;
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        Describe(db, rc, problem);
        return false;
    }
    if (count != 2 || !keyOk || !valueOk) {
        problem->what = "has a prefs table of the wrong shape (" + columns + ")";
        return false;
    }
    return true;
}

// The report of a failed check can run to hundreds of lines; the log line needs a few.
std::string FirstLines(const std::string& text, int count) {
    std::string out;
    std::size_t start = 0;
    for (int i = 0; i < count && start < text.size(); ++i) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        out += Cat(i ? "; " : "", text.substr(start, end - start));
        start = end + 1;
    }
    if (start < text.size()) out += "; ...";
    return out;
}

bool Exec(sqlite3* db, const char* sql, Problem* problem) {
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return true;
    Describe(db, rc, problem);
    return false;
}

void CloseUntouched(sqlite3* db) {
    // A damaged file is evidence: no checkpoint may write into it or remove its WAL on close.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close_v2(db);
}

// Opens `location`, checks that it is a sound store of our shape and sets it up. Returns
// nullptr with `problem` set when it cannot be used.
sqlite3* OpenChecked(const std::string& location, Problem* problem) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(location.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        Describe(db, rc, problem);
        sqlite3_close_v2(db);
        return nullptr;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    auto fail = [&]() -> sqlite3* {
        CloseUntouched(db);
        return nullptr;
    };

    if (sqlite3_db_readonly(db, "main") == 1) {
        problem->what = "cannot be opened for writing";
        return fail();
    }

    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        Describe(db, rc, problem);
        return fail();
    }
    rc = sqlite3_step(stmt);
    std::string verdict;
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        verdict = text ? reinterpret_cast<const char*>(text) : "";
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW) {
        Describe(db, rc, problem);
        return fail();
    }
    if (verdict != "ok") {
        problem->what = "failed quick_check: " + FirstLines(verdict, 3);
        return fail();
    }

    if (!CheckShape(db, problem)) return fail();

    rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
    std::string mode;
    if (rc == SQLITE_ROW) {
        const unsigned char* text = sqlite3_column_text(stmt, 0);
        mode = text ? reinterpret_cast<const char*>(text) : "";
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW) {
        Describe(db, rc, problem);
        return fail();
    }
    // Some file systems cannot share the WAL index; the store still works, only slower.
    if (location != kMemory && mode != "wal")
        Log::Warning(Cat("PrefsStore: ", location, " runs in journal mode ", mode, " instead of wal"));

    if (!Exec(db, "PRAGMA synchronous=FULL", problem) ||
        !Exec(db, "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, value NOT NULL)", problem))
        return fail();

    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return db;
}

// A file that is not empty must start with SQLite's header. Checked before SQLite opens it,
// because opening would already rebuild a WAL index beside it and so alter the evidence.
bool HasForeignHeader(const std::string& path, Problem* problem) {
    static constexpr char kHeader[] = "SQLite format 3";  // with its terminating zero: 16 bytes
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;  // not readable as a file: SQLite's open reports why
    char head[sizeof kHeader] = {};
    in.read(head, sizeof head);
    const auto got = in.gcount();
    if (got == 0 || (got == sizeof head && std::equal(head, head + sizeof head, kHeader))) return false;
    problem->what = "is not a database: it does not start with the SQLite header";
    return true;
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
    return text;
}

// Renames the damaged file (and its WAL companions) to a name that is free; nothing is
// ever deleted. Returns the new name, or nothing with `error` set.
std::optional<std::string> MoveAside(const std::string& path, std::string* error) {
    const std::string base = path + ".damaged-" + UtcStamp();
    std::string target = base;
    for (int n = 2; Exists(target) || Exists(target + "-wal") || Exists(target + "-shm"); ++n)
        target = Cat(base, "-", n);

    std::error_code ec;
    fs::rename(path, target, ec);
    if (ec) {
        *error = ec.message();
        return std::nullopt;
    }
    // A stale WAL left beside a fresh database would be replayed into it, so the
    // companions must follow the file or the fresh start is off.
    for (const char* suffix : {"-wal", "-shm"}) {
        if (!Exists(path + suffix)) continue;
        fs::rename(path + suffix, target + suffix, ec);
        if (ec) {
            *error = Cat("moved the file to ", target, " but not its ", suffix, " companion: ", ec.message());
            return std::nullopt;
        }
    }
    return target;
}

// Resets a statement and drops its bindings when a call is done with it.
struct StatementUse {
    sqlite3_stmt* stmt;
    ~StatementUse() {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

void BindKey(sqlite3_stmt* stmt, const std::string& key) {
    sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
}

} // namespace

PrefsStore::~PrefsStore() { Close(); }

bool PrefsStore::Open(const std::string& folder) {
    Close();
    const std::string path = folder + "/" + kFileName;

    std::string failure;
    if (const auto folderError = EnsureDataFolder(folder)) {
        failure = *folderError;
    } else {
        Problem problem;
        sqlite3* db = nullptr;
        if (!HasForeignHeader(path, &problem) && (db = OpenChecked(path, &problem))) {
            if (Adopt(db, path)) return true;
            failure = Cat("cannot prepare the store at ", path);
        } else if (!Exists(path) || problem.busy) {
            failure = Cat(path, " ", problem.what);
        } else {
            std::string moveError;
            if (const auto moved = MoveAside(path, &moveError)) {
                Log::Error(Cat("PrefsStore: ", path, " ", problem.what, "; moved it aside as ", *moved,
                               " and started a fresh store"));
                Problem fresh;
                if (sqlite3* freshDb = OpenChecked(path, &fresh)) {
                    if (Adopt(freshDb, path)) return true;
                    failure = Cat("cannot prepare the store at ", path);
                } else {
                    failure = Cat("the fresh store ", path, " ", fresh.what);
                }
            } else {
                failure = Cat(path, " ", problem.what, " and cannot be moved aside: ", moveError);
            }
        }
    }

    Log::Error(Cat("PrefsStore: ", failure, "; keeping preferences in memory for this run"));
    Problem memoryProblem;
    if (sqlite3* memoryDb = OpenChecked(kMemory, &memoryProblem)) {
        if (!Adopt(memoryDb, "")) Log::Error("PrefsStore: cannot prepare the in-memory store");
    } else {
        Log::Error(Cat("PrefsStore: the in-memory store ", memoryProblem.what));
    }
    return false;
}

bool PrefsStore::Adopt(sqlite3* db, const std::string& path) {
    _db = db;
    const unsigned flags = SQLITE_PREPARE_PERSISTENT;
    const bool ok =
        sqlite3_prepare_v3(db, "SELECT typeof(value), value FROM prefs WHERE key = ?1", -1, flags, &_getStmt,
                           nullptr) == SQLITE_OK &&
        sqlite3_prepare_v3(db,
                           "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
                           "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                           -1, flags, &_setStmt, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v3(db, "DELETE FROM prefs WHERE key = ?1", -1, flags, &_deleteStmt, nullptr) == SQLITE_OK;
    if (!ok) {
        Log::Error(Cat("PrefsStore: ", sqlite3_errmsg(db)));
        Close();
        return false;
    }
    _path = path;
    return true;
}

void PrefsStore::Close() {
    for (sqlite3_stmt** stmt : {&_getStmt, &_setStmt, &_deleteStmt}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    if (_db) sqlite3_close_v2(_db);
    _db = nullptr;
    _path.clear();
}

bool PrefsStore::IsOpen() const { return _db != nullptr; }

bool PrefsStore::FindRow(const std::string& key) const {
    if (!_getStmt) return false;
    BindKey(_getStmt, key);
    const int rc = sqlite3_step(_getStmt);
    if (rc == SQLITE_ROW) return true;
    if (rc != SQLITE_DONE) Log::Error(Cat("PrefsStore: cannot read \"", key, "\": ", sqlite3_errmsg(_db)));
    return false;
}

int PrefsStore::GetInt(const std::string& key, int defaultValue) const {
    if (!_getStmt) return defaultValue;
    StatementUse use{_getStmt};
    if (!FindRow(key) || !SameName(sqlite3_column_text(_getStmt, 0), "integer")) return defaultValue;
    // Only our own writes are trusted; a wider integer from elsewhere is a mismatch too.
    const sqlite3_int64 value = sqlite3_column_int64(_getStmt, 1);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return defaultValue;
    return static_cast<int>(value);
}

std::optional<std::string> PrefsStore::FindString(const std::string& key) const {
    if (!_getStmt) return std::nullopt;
    StatementUse use{_getStmt};
    if (!FindRow(key) || !SameName(sqlite3_column_text(_getStmt, 0), "text")) return std::nullopt;
    const auto* text = static_cast<const char*>(sqlite3_column_blob(_getStmt, 1));
    return std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(_getStmt, 1)));
}

std::string PrefsStore::GetString(const std::string& key, const std::string& defaultValue) const {
    return FindString(key).value_or(defaultValue);
}

bool PrefsStore::HasKey(const std::string& key) const {
    if (!_getStmt) return false;
    StatementUse use{_getStmt};
    return FindRow(key);
}

std::vector<PrefsStore::Entry> PrefsStore::All() const {
    std::vector<Entry> out;
    if (!_db) return out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(_db, "SELECT key, typeof(value), value FROM prefs ORDER BY key", -1, &st, nullptr) != SQLITE_OK)
        return out;
    while (sqlite3_step(st) == SQLITE_ROW) {
        Entry e;
        e.key = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        e.isInteger = SameName(sqlite3_column_text(st, 1), "integer");
        if (e.isInteger) e.integer = sqlite3_column_int64(st, 2);
        else if (const unsigned char* t = sqlite3_column_text(st, 2)) e.text = reinterpret_cast<const char*>(t);
        out.push_back(std::move(e));
    }
    sqlite3_finalize(st);
    return out;
}

bool PrefsStore::RunWrite(sqlite3_stmt* stmt, const std::string& key) {
    if (!stmt) {
        Log::Error(Cat("PrefsStore: cannot write \"", key, "\": the store is not open"));
        return false;
    }
    StatementUse use{stmt};
    BindKey(stmt, key);
    // Outside an explicit transaction each statement commits on its own, and with
    // synchronous=FULL the commit is on disk when step returns.
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE) {
        Log::Error(Cat("PrefsStore: cannot write \"", key, "\": ", sqlite3_errmsg(_db)));
        return false;
    }
    return true;
}

bool PrefsStore::SetInt(const std::string& key, int value) {
    if (_setStmt) sqlite3_bind_int(_setStmt, 2, value);
    return RunWrite(_setStmt, key);
}

bool PrefsStore::SetString(const std::string& key, const std::string& value) {
    if (_setStmt) sqlite3_bind_text(_setStmt, 2, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
    return RunWrite(_setStmt, key);
}

bool PrefsStore::DeleteKey(const std::string& key) { return RunWrite(_deleteStmt, key); }

PrefsStore& PrefsStore::Shared() {
    static PrefsStore shared;
    return shared;
}

} // namespace engine
