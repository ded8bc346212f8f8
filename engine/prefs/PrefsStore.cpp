#include "engine/prefs/PrefsStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <variant>

#include <unistd.h>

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

// Why a location could not serve as the store. Only real damage moves a file aside: a
// store that merely cannot be reached or written now (a full disk, an I/O error, a file or
// folder that is read-only, a lock held by another program) still holds the player's
// progress and must be left exactly as it is.
struct Problem {
    std::string what;      // a clause that follows the file name: "is not a database: ..."
    bool damaged = false;  // the file itself is broken: it is moved aside and a fresh one started
    bool busy = false;     // held by someone else, so it cannot even be read now
};

// The operating system's reason behind the last failure, when there is one.
std::string SystemReason(sqlite3* db) {
    const int err = db ? sqlite3_system_errno(db) : 0;
    return err ? Cat(" (", std::strerror(err), ")") : "";
}

void Describe(sqlite3* db, int rc, Problem* problem) {
    const std::string detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    switch (rc & 0xff) {
    case SQLITE_NOTADB:
        problem->what = "is not a database: " + detail;
        problem->damaged = true;
        break;
    case SQLITE_CORRUPT:
        problem->what = "is damaged: " + detail;
        problem->damaged = true;
        break;
    case SQLITE_READONLY: problem->what = "is read-only: " + detail; break;
    case SQLITE_FULL: problem->what = "cannot be written: the disk is full"; break;
    case SQLITE_IOERR: problem->what = "cannot be read or written: " + detail + SystemReason(db); break;
    case SQLITE_CANTOPEN: problem->what = "cannot be opened: " + detail + SystemReason(db); break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        problem->what = "is locked by another running program (is the game running twice?)";
        problem->busy = true;
        break;
    default: problem->what = "cannot be used: " + detail + SystemReason(db); break;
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
        problem->damaged = true;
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
        problem->damaged = true;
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

bool PassesQuickCheck(sqlite3* db, Problem* problem) {
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        Describe(db, rc, problem);
        return false;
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
        return false;
    }
    if (verdict != "ok") {
        problem->what = "failed quick_check: " + FirstLines(verdict, 3);
        problem->damaged = true;
        return false;
    }
    return true;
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

    // Checked before the test for writing, so that damage is found even in a read-only file.
    if (!PassesQuickCheck(db, problem) || !CheckShape(db, problem)) return fail();
    if (sqlite3_db_readonly(db, "main") == 1) {
        problem->what = "is read-only";
        return fail();
    }

    sqlite3_stmt* stmt = nullptr;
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

// The path as a URI, so that it can carry open options; '%', '?' and '#' are escaped.
std::string FileUri(const std::string& path, const char* query) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::error_code ec;
    const fs::path absolute = fs::absolute(path, ec);
    std::string uri = "file://";
    for (const char c : (ec ? fs::path(path) : absolute).string()) {
        if (c == '%' || c == '?' || c == '#') {
            uri += '%';
            uri += kHex[(c >> 4) & 0xf];
            uri += kHex[c & 0xf];
        } else {
            uri += c;
        }
    }
    return uri + query;
}

bool HasPendingWal(const std::string& path) {
    std::error_code ec;
    const auto size = fs::file_size(path + "-wal", ec);
    return !ec && size > 0;
}

// Opens the store at `path` for reading only, checked like any store; nullptr when it
// cannot be read. Reading needs the WAL index beside the file, which a disk that refuses
// writes may not let SQLite build; with no WAL content pending, the file alone holds every
// value and is read as it is.
sqlite3* OpenForReading(const std::string& path) {
    for (const bool direct : {false, true}) {
        if (direct && HasPendingWal(path)) break;
        const std::string name = direct ? FileUri(path, "?immutable=1") : path;
        const int flags = SQLITE_OPEN_READONLY | (direct ? SQLITE_OPEN_URI : 0);
        sqlite3* db = nullptr;
        Problem ignored;
        if (sqlite3_open_v2(name.c_str(), &db, flags, nullptr) == SQLITE_OK && PassesQuickCheck(db, &ignored) &&
            CheckShape(db, &ignored))
            return db;
        sqlite3_close_v2(db);
    }
    return nullptr;
}

// Copies every stored value from `from` to the store `to`, each with its own type.
void CopyValues(sqlite3* from, sqlite3* to) {
    sqlite3_stmt* read = nullptr;
    sqlite3_stmt* write = nullptr;
    if (sqlite3_prepare_v2(from, "SELECT key, value FROM prefs", -1, &read, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(to, "INSERT OR REPLACE INTO prefs(key, value) VALUES(?1, ?2)", -1, &write, nullptr) ==
            SQLITE_OK) {
        sqlite3_exec(to, "BEGIN", nullptr, nullptr, nullptr);
        while (sqlite3_step(read) == SQLITE_ROW) {
            sqlite3_bind_value(write, 1, sqlite3_column_value(read, 0));
            sqlite3_bind_value(write, 2, sqlite3_column_value(read, 1));
            sqlite3_step(write);
            sqlite3_reset(write);
        }
        sqlite3_exec(to, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(read);
    sqlite3_finalize(write);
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
    problem->damaged = true;
    return true;
}

// Something other than a file (a folder, a device) at the store's place holds no progress.
bool IsNotAFile(const std::string& path, Problem* problem) {
    std::error_code ec;
    const fs::file_type type = fs::status(path, ec).type();
    if (type == fs::file_type::not_found || type == fs::file_type::regular || ec) return false;
    problem->what = "is not a file";
    problem->damaged = true;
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

    if (const auto folderError = EnsureDataFolder(folder)) {
        KeepInMemory(*folderError, nullptr);
        return false;
    }
    Problem problem;
    if (!IsNotAFile(path, &problem) && !HasForeignHeader(path, &problem)) {
        if (sqlite3* db = OpenChecked(path, &problem)) return Adopt(db, path);
    }
    if (!problem.damaged || !Exists(path)) {
        // SQLite's own words for a folder it may not write in are about the database.
        if (!problem.busy && ::access(folder.c_str(), W_OK) != 0)
            problem.what = Cat("cannot be written: its folder is read-only (", std::strerror(errno), ")");
        // The file is left exactly as it is; what it holds is still played on this run.
        sqlite3* copy = (problem.busy || !Exists(path)) ? nullptr : OpenForReading(path);
        KeepInMemory(Cat(path, " ", problem.what), copy);
        sqlite3_close_v2(copy);
        return false;
    }

    std::string moveError;
    const auto moved = MoveAside(path, &moveError);
    if (!moved) {
        KeepInMemory(Cat(path, " ", problem.what, " and cannot be moved aside: ", moveError), nullptr);
        return false;
    }
    Log::Error(Cat("PrefsStore: ", path, " ", problem.what, "; moved it aside as ", *moved,
                   " and started a fresh store"));
    Problem fresh;
    if (sqlite3* freshDb = OpenChecked(path, &fresh)) return Adopt(freshDb, path);
    KeepInMemory(Cat("the fresh store ", path, " ", fresh.what), nullptr);
    return false;
}

void PrefsStore::KeepInMemory(const std::string& reason, sqlite3* source) {
    Log::Error(Cat("PrefsStore: progress is not being saved: ", reason,
                   "; this run keeps its preferences in memory"));
    Problem problem;
    sqlite3* memory = OpenChecked(kMemory, &problem);
    if (memory && source) CopyValues(source, memory);
    // A file given up on mid-run is left as the failure found it: no checkpoint on close.
    if (_db) sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    Release();
    if (!memory) {
        Log::Error(Cat("PrefsStore: the in-memory store ", problem.what));
        return;
    }
    Adopt(memory, "");
}

bool PrefsStore::Adopt(sqlite3* db, const std::string& path) {
    _db = db;
    sqlite3_trace_v2(
        db, SQLITE_TRACE_STMT,
        [](unsigned, void* activity, void*, void*) {
            ++static_cast<Activity*>(activity)->statements;
            return 0;
        },
        &_activity);
    sqlite3_commit_hook(
        db,
        [](void* activity) {
            ++static_cast<Activity*>(activity)->commits;
            return 0;
        },
        &_activity);
    const unsigned flags = SQLITE_PREPARE_PERSISTENT;
    const bool ok =
        sqlite3_prepare_v3(db,
                           "INSERT INTO prefs(key, value) VALUES(?1, ?2) "
                           "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                           -1, flags, &_setStmt, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v3(db, "DELETE FROM prefs WHERE key = ?1", -1, flags, &_deleteStmt, nullptr) == SQLITE_OK;
    if (!ok) {
        Log::Error(Cat("PrefsStore: ", sqlite3_errmsg(db)));
        Release();
        return false;
    }
    _path = path;
    LoadValues();
    return true;
}

void PrefsStore::LoadValues() {
    _values.clear();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(_db, "SELECT key, typeof(value), value FROM prefs", -1, &st, nullptr) != SQLITE_OK) {
        Log::Error(Cat("PrefsStore: cannot read the stored values: ", sqlite3_errmsg(_db)));
        return;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const auto* key = static_cast<const char*>(sqlite3_column_blob(st, 0));
        Stored value;
        if (SameName(sqlite3_column_text(st, 1), "integer")) {
            value.kind = Stored::Kind::Integer;
            value.integer = sqlite3_column_int64(st, 2);
        } else if (SameName(sqlite3_column_text(st, 1), "text")) {
            value.kind = Stored::Kind::Text;
            const auto* text = static_cast<const char*>(sqlite3_column_blob(st, 2));
            value.text.assign(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 2)));
        }
        _values.insert_or_assign(std::string(key ? key : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 0))),
                                 std::move(value));
    }
    if (rc != SQLITE_DONE) Log::Error(Cat("PrefsStore: cannot read the stored values: ", sqlite3_errmsg(_db)));
    sqlite3_finalize(st);
}

void PrefsStore::Release() {
    for (sqlite3_stmt** stmt : {&_setStmt, &_deleteStmt}) {
        sqlite3_finalize(*stmt);
        *stmt = nullptr;
    }
    if (_db) sqlite3_close_v2(_db);
    _db = nullptr;
    _path.clear();
    _values.clear();
    _inTransaction = false;
}

void PrefsStore::Close() {
    // A batch still open is committed first: what was written is kept.
    if (_batchDepth > 0) {
        _batchDepth = 1;
        CommitBatch();
    }
    Release();
    _batchFailed = false;
    _batchWrites.clear();
}

bool PrefsStore::IsOpen() const { return _db != nullptr; }

const PrefsStore::Stored* PrefsStore::Find(const std::string& key) const {
    const auto it = _values.find(key);
    return it == _values.end() ? nullptr : &it->second;
}

int PrefsStore::GetInt(const std::string& key, int defaultValue) const {
    const Stored* stored = Find(key);
    if (!stored || stored->kind != Stored::Kind::Integer) return defaultValue;
    // Only our own writes are trusted; a wider integer from elsewhere is a mismatch too.
    const long long value = stored->integer;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) return defaultValue;
    return static_cast<int>(value);
}

std::optional<std::string> PrefsStore::FindString(const std::string& key) const {
    const Stored* stored = Find(key);
    if (!stored || stored->kind != Stored::Kind::Text) return std::nullopt;
    return stored->text;
}

std::string PrefsStore::GetString(const std::string& key, const std::string& defaultValue) const {
    return FindString(key).value_or(defaultValue);
}

bool PrefsStore::HasKey(const std::string& key) const { return Find(key) != nullptr; }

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

int PrefsStore::StepWrite(const std::string& key, const Value& value) {
    sqlite3_stmt* stmt = std::holds_alternative<std::monostate>(value) ? _deleteStmt : _setStmt;
    StatementUse use{stmt};
    BindKey(stmt, key);
    if (const int* number = std::get_if<int>(&value)) sqlite3_bind_int(stmt, 2, *number);
    if (const auto* text = std::get_if<std::string_view>(&value))
        sqlite3_bind_text(stmt, 2, text->data(), static_cast<int>(text->size()), SQLITE_STATIC);
    // Outside an explicit transaction each statement commits on its own, and with
    // synchronous=FULL the commit is on disk when step returns.
    const int rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE) return rc;
    // The copy in memory follows only what the connection took.
    if (const int* number = std::get_if<int>(&value)) {
        _values.insert_or_assign(key, Stored{Stored::Kind::Integer, *number, {}});
    } else if (const auto* text = std::get_if<std::string_view>(&value)) {
        _values.insert_or_assign(key, Stored{Stored::Kind::Text, 0, std::string(*text)});
    } else {
        _values.erase(key);
    }
    return rc;
}

void PrefsStore::FallBackToMemory(int rc) {
    Problem problem;
    Describe(_db, rc, &problem);
    const std::string reason = Cat(_path, " ", problem.what);
    // The file goes back to what it held before the batch; the batch's values follow it
    // into memory, as every later one does.
    if (_db && !sqlite3_get_autocommit(_db)) sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
    _inTransaction = false;
    auto writes = std::move(_batchWrites);
    _batchWrites.clear();
    _batchFailed = _batchDepth > 0;
    KeepInMemory(reason, _db);
    for (const auto& [key, owned] : writes) {
        if (!_setStmt) break;
        Value value = std::monostate{};
        if (const int* number = std::get_if<int>(&owned)) value = *number;
        if (const auto* text = std::get_if<std::string>(&owned)) value = std::string_view(*text);
        if (StepWrite(key, value) != SQLITE_DONE)
            Log::Error(Cat("PrefsStore: cannot keep \"", key, "\" in memory: ", sqlite3_errmsg(_db)));
    }
}

bool PrefsStore::RunWrite(const std::string& key, const Value& value) {
    if (!_setStmt) {
        Log::Error(Cat("PrefsStore: cannot write \"", key, "\": the store is not open"));
        return false;
    }
    if (_batchDepth > 0 && IsSaving() && !_inTransaction) {
        const int rc = sqlite3_exec(_db, "BEGIN", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) {
            FallBackToMemory(rc);
            if (_setStmt && StepWrite(key, value) != SQLITE_DONE)
                Log::Error(Cat("PrefsStore: cannot keep \"", key, "\" in memory: ", sqlite3_errmsg(_db)));
            return false;
        }
        _inTransaction = true;
    }
    const int rc = StepWrite(key, value);
    if (rc == SQLITE_DONE) {
        if (_inTransaction) {
            OwnedValue owned = std::monostate{};
            if (const int* number = std::get_if<int>(&value)) owned = *number;
            if (const auto* text = std::get_if<std::string_view>(&value)) owned = std::string(*text);
            _batchWrites.emplace_back(key, std::move(owned));
        }
        return IsSaving();
    }
    if (!IsSaving()) {
        Log::Error(Cat("PrefsStore: cannot keep \"", key, "\" in memory: ", sqlite3_errmsg(_db)));
        return false;
    }
    // The first write that fails ends saving for this run, so the player is told once and
    // every later value still reads back as it was set.
    FallBackToMemory(rc);
    if (_setStmt && StepWrite(key, value) != SQLITE_DONE)
        Log::Error(Cat("PrefsStore: cannot keep \"", key, "\" in memory: ", sqlite3_errmsg(_db)));
    return false;
}

void PrefsStore::BeginBatch() {
    if (_batchDepth++ == 0) _batchFailed = false;
}

bool PrefsStore::CommitBatch() {
    if (_batchDepth == 0) return IsSaving();
    if (--_batchDepth > 0) return IsSaving() && !_batchFailed;
    const bool failedBefore = _batchFailed;
    _batchFailed = false;
    if (!_inTransaction) return IsSaving() && !failedBefore;
    // With synchronous=FULL the whole batch is on disk when the commit returns.
    const int rc = sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        _inTransaction = false;
        _batchWrites.clear();
        return true;
    }
    FallBackToMemory(rc);
    _batchFailed = false;
    return false;
}

bool PrefsStore::SetInt(const std::string& key, int value) { return RunWrite(key, value); }

bool PrefsStore::SetString(const std::string& key, const std::string& value) {
    return RunWrite(key, std::string_view(value));
}

bool PrefsStore::DeleteKey(const std::string& key) { return RunWrite(key, std::monostate{}); }

PrefsStore& PrefsStore::Shared() {
    static PrefsStore shared;
    return shared;
}

} // namespace engine
