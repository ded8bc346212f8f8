/*
 * Stores analytics events as rows of a SQLite file, tagged with the run id that Start makes.
 * Record stamps an event and either writes it at once or, while a batch is open, holds it in
 * memory until the outermost CommitBatch hands the held rows to Write. Write reuses one prepared
 * insert until Close. Close flushes an open batch before it releases the statement and the
 * database, and Start begins with Close, so it can be called again on an open log.
 */
#include "engine/analytics/EventLog.h"

#include <chrono>
#include <random>
#include <sqlite3.h>

#include "engine/base/Log.h"

namespace engine {
namespace {

// Two digits per byte, high half first: 0xa7 gives "a7", so RandomHex(16) is 32 characters long.
std::string RandomHex(int bytes) {
    std::random_device rd;
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < bytes; ++i) {
        const unsigned v = rd() & 0xff;
        out += digits[v >> 4];
        out += digits[v & 15];
    }
    return out;
}

bool Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK) return true;
    Log::Error(std::string("Analytics: ") + (error ? error : "unknown error"));
    // SQLite allocated the message, so it has to be released with sqlite3_free.
    sqlite3_free(error);
    return false;
}

double NowSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

} // namespace

EventLog::~EventLog() { Close(); }

void EventLog::Close() {
    // Rows still waiting for their batch are written first.
    if (_batchDepth > 0) {
        // Whatever the nesting, one CommitBatch must now reach zero and write: depth 3 becomes 1,
        // then 0. A batch object that ends later finds depth 0 and writes nothing.
        _batchDepth = 1;
        CommitBatch();
    }
    // The statement goes first, because sqlite3_close refuses a connection that still has
    // unfinalized statements. Finalizing null does nothing, so Close may be repeated.
    sqlite3_finalize(_insert);
    _insert = nullptr;
    if (_db) sqlite3_close(_db);
    _db = nullptr;
}

bool EventLog::Start(const std::string& folder, const std::string& appId, const std::string& channel) {
    Close();
    _recordFailureLogged = false;
    if (folder.empty()) {
        Log::Error("Analytics: no data folder; events of this run are dropped");
        return false;
    }
    const std::string path = folder + "/" + kFileName;
    if (sqlite3_open_v2(path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        Log::Error("Analytics: cannot open " + path + ": " + (_db ? sqlite3_errmsg(_db) : "out of memory"));
        // A failed open usually still leaves a handle, which supplied the message above and has to
        // be closed.
        Close();
        return false;
    }
    // Milliseconds to wait for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(_db, 2000);
    sqlite3_commit_hook(
        _db,
        [](void* commits) {
            ++*static_cast<std::uint64_t*>(commits);
            // Zero lets the commit proceed; any other value would turn it into a rollback.
            return 0;
        },
        &_commits);
    const bool ready =
        Exec(_db, "PRAGMA journal_mode=WAL") &&
        Exec(_db, "CREATE TABLE IF NOT EXISTS device(id TEXT NOT NULL)") &&
        Exec(_db, "CREATE TABLE IF NOT EXISTS runs(run TEXT PRIMARY KEY, started REAL, app_id TEXT, channel TEXT, "
                  "device TEXT, account_type TEXT)") &&
        Exec(_db, "CREATE TABLE IF NOT EXISTS events(time REAL NOT NULL, run TEXT NOT NULL, kind TEXT NOT NULL, "
                  "name TEXT NOT NULL, value TEXT)");
    if (!ready) {
        Log::Error("Analytics: " + path + " is not usable; events of this run are dropped");
        Close();
        return false;
    }
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(_db, "SELECT id FROM device LIMIT 1", -1, &st, nullptr);
    // The text is copied into the string before the finalize below, which invalidates SQLite's
    // pointer.
    if (st && sqlite3_step(st) == SQLITE_ROW) _deviceId = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    if (_deviceId.empty()) {
        _deviceId = RandomHex(16);
        sqlite3_prepare_v2(_db, "INSERT INTO device(id) VALUES(?)", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, _deviceId.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_finalize(st);
    }
    _runId = RandomHex(8);
    sqlite3_prepare_v2(_db, "INSERT INTO runs VALUES(?, ?, ?, ?, ?, 'anonymous')", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, _runId.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_double(st, 2, NowSeconds());
    sqlite3_bind_text(st, 3, appId.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 4, channel.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 5, _deviceId.c_str(), -1, SQLITE_TRANSIENT);
    // A failed prepare leaves st null; stepping it then returns an error, so that case also ends
    // as false.
    const bool ok = sqlite3_step(st) == SQLITE_DONE;
    sqlite3_finalize(st);
    if (!ok) Log::Error(std::string("Analytics: cannot start a run: ") + sqlite3_errmsg(_db));
    return ok;
}

bool EventLog::Record(const std::string& kind, const std::string& name, const std::optional<std::string>& value) {
    if (!_db) return false;
    // The time is taken here, so a batched row keeps the moment of its event, not that of the
    // commit.
    Row row{NowSeconds(), kind, name, value};
    if (_batchDepth > 0) {
        _batch.push_back(std::move(row));
        return true;
    }
    return Write({row});
}

void EventLog::BeginBatch() { ++_batchDepth; }

bool EventLog::CommitBatch() {
    // An inner commit only lowers the depth, and its result says no more than that the log is
    // open.
    if (_batchDepth == 0 || --_batchDepth > 0) return _db != nullptr;
    // The rows leave _batch before the write, so a failed write drops them and the next batch
    // starts empty.
    std::vector<Row> rows = std::move(_batch);
    _batch.clear();
    if (rows.empty()) return _db != nullptr;
    return _db && Write(rows);
}

void EventLog::LogFailure(const Row& row) {
    if (_recordFailureLogged) return;
    _recordFailureLogged = true;
    Log::Error("Analytics: cannot record " + row.kind + " " + row.name + ": " + sqlite3_errmsg(_db) +
               "; events of this run that fail from here on are dropped unlogged");
}

bool EventLog::Write(const std::vector<Row>& rows) {
    if (!_insert && sqlite3_prepare_v3(_db, "INSERT INTO events VALUES(?, ?, ?, ?, ?)", -1,
                                       SQLITE_PREPARE_PERSISTENT, &_insert, nullptr) != SQLITE_OK) {
        if (!_recordFailureLogged) Log::Error(std::string("Analytics: ") + sqlite3_errmsg(_db));
        _recordFailureLogged = true;
        return false;
    }
    // More than one row share a transaction: all of them are recorded, or none.
    const bool together = rows.size() > 1;
    if (together && sqlite3_exec(_db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) {
        LogFailure(rows.front());
        return false;
    }
    bool ok = true;
    for (const Row& row : rows) {
        sqlite3_bind_double(_insert, 1, row.time);
        sqlite3_bind_text(_insert, 2, _runId.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(_insert, 3, row.kind.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(_insert, 4, row.name.c_str(), -1, SQLITE_TRANSIENT);
        if (row.value) sqlite3_bind_text(_insert, 5, row.value->c_str(), -1, SQLITE_TRANSIENT);
        else sqlite3_bind_null(_insert, 5);
        ok = sqlite3_step(_insert) == SQLITE_DONE;
        // Logged before the statement is reset and any rollback runs, while the connection's error
        // message still describes this row.
        if (!ok) LogFailure(row);
        // The statement is shared by all rows, so it is reset even after a failure to be ready for
        // the next Write.
        sqlite3_reset(_insert);
        sqlite3_clear_bindings(_insert);
        if (!ok) break;
    }
    if (together) {
        if (ok && sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
            ok = false;
            LogFailure(rows.front());
        }
        // Some errors, such as a full disk, make SQLite roll back by itself. Autocommit is then on
        // again and a ROLLBACK would only fail.
        if (!ok && !sqlite3_get_autocommit(_db)) sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    return ok;
}

EventLog& EventLog::Shared() {
    static EventLog shared;
    return shared;
}

} // namespace engine
