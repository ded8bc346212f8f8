#pragma once
// The preferences store: string keys with integer or string values, in a SQLite database
// "prefs.db" in the data folder, table prefs(key TEXT PRIMARY KEY, value NOT NULL).
// Integers are stored as INTEGER, strings as TEXT; a read whose stored type does not match
// returns the default. Every write is its own committed transaction (WAL, synchronous
// FULL), so a value is on disk when the call returns; writes made inside a batch share one
// transaction, on disk when the batch ends. Reads come from a copy in memory that follows
// every write the connection accepted, so reading costs no SQLite call. A damaged database (not a database,
// corrupt, failing its check, a prefs table of another shape) is moved aside as
// "prefs.db.damaged-<timestamp>", never deleted, and a fresh one is started, with an error
// in the log. Any other failure (a read-only file or folder, a full disk, an I/O error, a
// lock held by another program) leaves the file exactly as it is: the store logs one error
// that progress is not being saved and keeps the values in memory for the rest of the run,
// starting from what the file holds when it can still be read.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/base/ScopedBatch.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class PrefsStore {
public:
    PrefsStore() = default;
    ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    static constexpr const char* kFileName = "prefs.db";

    // Opens (creating if needed) <folder>/prefs.db. False when the values of this run will
    // not be saved; the store then keeps them in memory.
    bool Open(const std::string& folder);
    void Close();
    bool IsOpen() const;
    // True while writes go to the file.
    bool IsSaving() const { return !_path.empty(); }
    // Full path of the database file; empty while closed or keeping values in memory.
    const std::string& Path() const { return _path; }

    int GetInt(const std::string& key, int defaultValue) const;
    std::string GetString(const std::string& key, const std::string& defaultValue) const;
    // The stored text when the key holds a string (used to report damaged values).
    std::optional<std::string> FindString(const std::string& key) const;
    bool HasKey(const std::string& key) const;
    // Every stored key with its value, in key order (for reports and checks).
    struct Entry {
        std::string key;
        bool isInteger = false;
        long long integer = 0;
        std::string text;
    };
    std::vector<Entry> All() const;

    // True when the write reached the disk. The first write that fails is logged and ends
    // saving for the run; that value and every later one are kept in memory instead.
    bool SetInt(const std::string& key, int value);
    bool SetString(const std::string& key, const std::string& value);
    bool DeleteKey(const std::string& key);

    // Writes made between BeginBatch and CommitBatch read back at once and reach the disk
    // together, in one committed transaction, when CommitBatch returns; until then a write
    // returns whether the store is still saving. Batches nest: the outermost commits.
    // CommitBatch is true when every write of the batch is on disk. A batch that fails is
    // handled as a single failed write: the file keeps what it held before the batch, one
    // error is logged, and the batch's values go on in memory.
    void BeginBatch();
    bool CommitBatch();
    // A batch for a scope.
    using Batch = ScopedBatch<PrefsStore>;

    // What the store has asked of SQLite so far, counted by SQLite's own hooks on every
    // connection the store has used: statements started and transactions committed.
    struct Activity {
        std::uint64_t statements = 0;
        std::uint64_t commits = 0;
    };
    const Activity& Counts() const { return _activity; }

    // The store the game uses; the application opens it on the data folder.
    static PrefsStore& Shared();

private:
    // A value to set, or nothing for a delete.
    using Value = std::variant<std::monostate, int, std::string_view>;
    // The same, owning its text (a batch's writes kept for a fall-back to memory).
    using OwnedValue = std::variant<std::monostate, int, std::string>;
    // One stored value as the connection holds it; REAL and BLOB values are "other".
    struct Stored {
        enum class Kind { Integer, Text, Other } kind = Kind::Other;
        long long integer = 0;
        std::string text;
    };

    // Takes over an opened and checked connection; `path` is empty for the in-memory store.
    bool Adopt(sqlite3* db, const std::string& path);
    // Logs once that progress is not being saved and why (`reason` starts with the place),
    // then goes on in memory from a copy of what `source` holds (when given).
    void KeepInMemory(const std::string& reason, sqlite3* source);
    // Runs one write (committed on its own outside a batch); returns SQLite's result and, on
    // success, brings the copy in memory up to date.
    int StepWrite(const std::string& key, const Value& value);
    // Gives up saving after `rc` failed: the file is left as it was before the open batch
    // (if any), and the batch's writes go on in memory.
    void FallBackToMemory(int rc);
    // Reloads the copy in memory from the connection.
    void LoadValues();
    const Stored* Find(const std::string& key) const;
    // Drops the connection and its statements, keeping any batch open.
    void Release();
    // Writes to the file, or to memory once saving has ended; see SetInt.
    bool RunWrite(const std::string& key, const Value& value);

    sqlite3* _db = nullptr;
    std::string _path;
    // Prepared once per connection; every call binds its key and value, never SQL text.
    sqlite3_stmt* _setStmt = nullptr;
    sqlite3_stmt* _deleteStmt = nullptr;

    std::map<std::string, Stored, std::less<>> _values;
    int _batchDepth = 0;
    bool _inTransaction = false;  // a batch's transaction is open on the file
    bool _batchFailed = false;    // some write of the open batch did not reach the disk
    std::vector<std::pair<std::string, OwnedValue>> _batchWrites;  // the open transaction's writes
    Activity _activity;
};

} // namespace engine
