#pragma once
// The preferences store: string keys with integer or string values, in a SQLite database
// "prefs.db" in the data folder, table prefs(key TEXT PRIMARY KEY, value NOT NULL).
// Integers are stored as INTEGER, strings as TEXT; a read whose stored type does not match
// returns the default. Every write is its own committed transaction (WAL, synchronous
// FULL), so a value is on disk when the call returns. A database that cannot be opened or
// is damaged is moved aside as "prefs.db.damaged-<timestamp>", never deleted, and a fresh
// one is started, with an error in the log.
#include <optional>
#include <string>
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

    // Opens (creating if needed) <folder>/prefs.db. False only when not even a fresh store
    // could be started; the store then keeps values in memory for this run.
    bool Open(const std::string& folder);
    void Close();
    bool IsOpen() const;
    // Full path of the database file; empty while closed.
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

    // Returns false (with an error in the log) when the write did not reach the disk.
    bool SetInt(const std::string& key, int value);
    bool SetString(const std::string& key, const std::string& value);
    bool DeleteKey(const std::string& key);

    // The store the game uses; the application opens it on the data folder.
    static PrefsStore& Shared();

private:
    // Takes over an opened and checked connection; `path` is empty for the in-memory store.
    bool Adopt(sqlite3* db, const std::string& path);
    // Binds `key`, runs the write statement (its value already bound) as one committed
    // transaction and logs a failure.
    bool RunWrite(sqlite3_stmt* stmt, const std::string& key);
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
