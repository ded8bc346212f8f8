#pragma once
// The analytics record: every event is one row of table
// events(time, run, kind, name, value) in analytics.db in the data folder, where kind is
// "begin", "completed", "failed" or "custom". Each run of the game has its own run id; the
// device has one anonymous id kept in the same file. Uploading is the Uploader's job; this
// build has none, so rows stay local. Rows recorded inside a batch are written together in
// one committed transaction when the batch ends.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/ScopedBatch.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class EventLog {
public:
    EventLog() = default;
    ~EventLog();
    EventLog(const EventLog&) = delete;
    EventLog& operator=(const EventLog&) = delete;

    static constexpr const char* kFileName = "analytics.db";

    // Opens <folder>/analytics.db and starts a run. False (with an error logged) when the
    // file cannot be used; events are then dropped, and the game goes on.
    bool Start(const std::string& folder, const std::string& appId, const std::string& channel);
    void Close();
    bool IsOpen() const { return _db != nullptr; }

    const std::string& RunId() const { return _runId; }
    // The anonymous device id (made on first start and kept).
    const std::string& DeviceId() const { return _deviceId; }

    // Appends one event row; value may be absent (NULL). False when it was not recorded.
    // Only the first failure of a run is logged: a failing disk fails every event after it.
    // Inside a batch the row is held and true means only that it is waiting for the batch.
    bool Record(const std::string& kind, const std::string& name, const std::optional<std::string>& value);

    // The rows recorded between BeginBatch and CommitBatch are written in one transaction,
    // on disk when CommitBatch returns; batches nest and the outermost writes. CommitBatch
    // is false when the rows were not recorded (a failure is logged as Record's is).
    void BeginBatch();
    bool CommitBatch();
    using Batch = ScopedBatch<EventLog>;

    // Transactions committed on the record's file so far (counted by SQLite's commit hook).
    std::uint64_t Commits() const { return _commits; }

    static EventLog& Shared();

private:
    struct Row {
        double time = 0;
        std::string kind, name;
        std::optional<std::string> value;
    };
    // Writes `rows` in one transaction; false (logged once) when they were not recorded.
    bool Write(const std::vector<Row>& rows);
    void LogFailure(const Row& row);

    sqlite3* _db = nullptr;
    sqlite3_stmt* _insert = nullptr;
    int _batchDepth = 0;
    std::vector<Row> _batch;
    std::uint64_t _commits = 0;
    std::string _runId;
    std::string _deviceId;
    bool _recordFailureLogged = false;
};

} // namespace engine
