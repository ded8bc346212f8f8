#pragma once
// The preferences store: string keys with integer or string values, in a SQLite database
// "prefs.db" in the data folder, table prefs(key TEXT PRIMARY KEY, value NOT NULL).
// Integers are stored as INTEGER, strings as TEXT; a read whose stored type does not match
// returns the default. Every write is its own committed transaction (WAL, synchronous
// FULL), so a value is on disk when the call returns. A damaged database (not a database,
// corrupt, failing its check, a prefs table of another shape) is moved aside as
// "prefs.db.damaged-<timestamp>", never deleted, and a fresh one is started, with an error
// in the log. Any other failure (a read-only file or folder, a full disk, an I/O error, a
// lock held by another program) leaves the file exactly as it is: the store logs one error
// that progress is not being saved and keeps the values in memory for the rest of the run,
// starting from what the file holds when it can still be read.
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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

    // The store the game uses; the application opens it on the data folder.
    static PrefsStore& Shared();

private:
    // A value to set, or nothing for a delete.
    using Value = std::variant<std::monostate, int, std::string_view>;

    // Takes over an opened and checked connection; `path` is empty for the in-memory store.
    bool Adopt(sqlite3* db, const std::string& path);
    // Logs once that progress is not being saved and why (`reason` starts with the place),
    // then goes on in memory from a copy of what `source` holds (when given).
    void KeepInMemory(const std::string& reason, sqlite3* source);
    // Runs one write as one committed transaction; returns SQLite's result.
    int StepWrite(const std::string& key, const Value& value);
    // Writes to the file, or to memory once saving has ended; see SetInt.
    bool RunWrite(const std::string& key, const Value& value);
    // Steps the lookup statement for `key`; true when a row is ready to read (the caller
    // resets the statement).
    bool FindRow(const std::string& key) const;

    sqlite3* _db = nullptr;
    std::string _path;
    // Prepared once per connection; every call binds its key and value, never SQL text.
    sqlite3_stmt* _getStmt = nullptr;
    sqlite3_stmt* _setStmt = nullptr;
    sqlite3_stmt* _deleteStmt = nullptr;
};

} // namespace engine
