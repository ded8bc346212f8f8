#include "engine/base/Log.h"

#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace engine {
namespace {

struct LogState {
    std::FILE* file = nullptr;
    std::size_t fileBytes = 0;    // written to the file so far
    std::size_t fileCapBytes = 0; // the file's cap
    bool fileFull = false;        // the cap was reached: lines no longer go to the file
    bool toStderr = true;
    std::string toStderrPending; // lines not yet written to stderr
    std::string toFilePending;   // lines not yet written to the file
    std::chrono::steady_clock::time_point oldestPending;
    double flushInterval = Log::kFlushIntervalSeconds;
    int nextSinkId = 1;
    std::vector<std::pair<int, Log::Sink>> sinks;
};

LogState& State() {
    // Never destroyed, so that a line logged while the program shuts down is still safe;
    // whatever is buffered at exit is written out then.
    static LogState* state = [] {
        auto* made = new LogState;
        std::atexit([] { Log::Flush(); });
        return made;
    }();
    return *state;
}

} // namespace

char Log::LevelLetter(LogLevel level) {
    switch (level) {
    case LogLevel::Info: return 'I';
    case LogLevel::Warning: return 'W';
    case LogLevel::Error: return 'E';
    }
    return '?';
}

void Log::Info(std::string_view text) { Write(LogLevel::Info, text); }
void Log::Warning(std::string_view text) { Write(LogLevel::Warning, text); }
void Log::Error(std::string_view text) { Write(LogLevel::Error, text); }

void Log::Write(LogLevel level, std::string_view text) {
    LogState& s = State();
    const bool wasEmpty = s.toStderrPending.empty() && s.toFilePending.empty();
    const auto append = [&](std::string& to, char letter) {
        to += '[';
        to += letter;
        to += "] ";
        to += text;
        to += '\n';
    };
    const char letter = LevelLetter(level);
    if (s.toStderr) append(s.toStderrPending, letter);
    if (s.file && !s.fileFull) {
        const std::size_t bytes = text.size() + 5; // "[I] " and the newline
        if (s.fileBytes + bytes <= s.fileCapBytes) {
            append(s.toFilePending, letter);
            s.fileBytes += bytes;
        } else {
            // A long run must not fill the disk: the file stops whole lines short of its cap.
            s.fileFull = true;
            char note[160];
            std::snprintf(note, sizeof note,
                          "[W] The log file has reached its cap of %zu bytes; the rest of this run's log goes to stderr only\n",
                          s.fileCapBytes);
            s.toFilePending += note;
        }
    }
    if (wasEmpty) s.oldestPending = std::chrono::steady_clock::now();
    // Warnings and errors are out before anything else can go wrong.
    if (level != LogLevel::Info) Flush();
    else FlushIfDue();
    // Copy so a sink may add or remove sinks while it runs.
    auto sinks = s.sinks;
    for (auto& [id, sink] : sinks) sink(level, text);
}

void Log::FlushIfDue() {
    const LogState& s = State();
    if (s.toStderrPending.empty() && s.toFilePending.empty()) return;
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - s.oldestPending).count() >= s.flushInterval)
        Flush();
}

void Log::SetFlushInterval(double seconds) { State().flushInterval = seconds; }

void Log::Flush() {
    LogState& s = State();
    if (!s.toStderrPending.empty()) {
        std::fwrite(s.toStderrPending.data(), 1, s.toStderrPending.size(), stderr);
        std::fflush(stderr);
        s.toStderrPending.clear();
    }
    if (!s.toFilePending.empty()) {
        if (s.file) {
            std::fwrite(s.toFilePending.data(), 1, s.toFilePending.size(), s.file);
            std::fflush(s.file);
        }
        s.toFilePending.clear();
    }
}

bool Log::OpenFile(const std::string& path, std::size_t capBytes) {
    CloseFile();
    Flush(); // what was said before the file opened goes to stderr only
    std::error_code ec;
    if (std::filesystem::exists(path, ec)) std::filesystem::rename(path, path + ".prev", ec);
    State().file = std::fopen(path.c_str(), "w");
    State().fileBytes = 0;
    State().fileCapBytes = capBytes;
    State().fileFull = false;
    if (!State().file) {
        Error("Cannot open the log file " + path);
        return false;
    }
    return true;
}

void Log::CloseFile() {
    Flush();
    if (State().file) std::fclose(State().file);
    State().file = nullptr;
}

void Log::SetStderrEnabled(bool enabled) {
    Flush();
    State().toStderr = enabled;
}

int Log::AddSink(Sink sink) {
    LogState& s = State();
    s.sinks.emplace_back(s.nextSinkId, std::move(sink));
    return s.nextSinkId++;
}

void Log::RemoveSink(int id) {
    auto& sinks = State().sinks;
    std::erase_if(sinks, [id](const auto& entry) { return entry.first == id; });
}

} // namespace engine
