/*
 * Registers a log sink for the object's lifetime and keeps each line it receives, in order, as
 * "[letter] text". The queries search that stored form, so an expected line or prefix must include
 * the bracketed level letter.
 */
#pragma once
// Collects log lines while in scope, for assertions on what was logged.
#include <string>
#include <vector>

#include "engine/base/Log.h"

namespace testsupport {

class LogCapture {
public:
    LogCapture() {
        _id = engine::Log::AddSink([this](engine::LogLevel level, std::string_view text) {
            lines.push_back(std::string("[") + engine::Log::LevelLetter(level) + "] " + std::string(text));
        });
    }
    ~LogCapture() { engine::Log::RemoveSink(_id); }
    // The sink captures this object's address and the destructor removes it by id, so a copy would
    // unregister the original's sink.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    bool Contains(const std::string& line) const {
        for (const auto& l : lines)
            if (l == line) return true;
        return false;
    }
    bool ContainsPrefix(const std::string& prefix) const {
        for (const auto& l : lines)
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    }
    int CountLevel(char letter) const {
        int n = 0;
        for (const auto& l : lines)
            if (l.size() > 1 && l[1] == letter) ++n;
        return n;
    }
    void Clear() { lines.clear(); }

    std::vector<std::string> lines;

private:
    int _id = 0;
};

} // namespace testsupport
