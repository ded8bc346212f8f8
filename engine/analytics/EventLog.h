#pragma once
// The analytics record: every event is one row of table
// events(time, run, kind, name, value) in analytics.db in the data folder, where kind is
// "begin", "completed", "failed" or "custom". Each run of the game has its own run id; the
// device has one anonymous id kept in the same file. Uploading is the Uploader's job; this
// build has none, so rows stay local.
#include <optional>
#include <string>

struct sqlite3;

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
    bool Record(const std::string& kind, const std::string& name, const std::optional<std::string>& value);

    static EventLog& Shared();

private:
    sqlite3* _db = nullptr;
    std::string _runId;
    std::string _deviceId;
    bool _recordFailureLogged = false;
};

} // namespace engine
