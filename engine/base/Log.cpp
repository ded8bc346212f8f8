#include "engine/base/Log.h"

#include <cstdio>
#include <filesystem>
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
    int nextSinkId = 1;
    std::vector<std::pair<int, Log::Sink>> sinks;
};

LogState& State() {
    static LogState state;
    return state;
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
    const char letter = LevelLetter(level);
    if (s.toStderr) std::fprintf(stderr, "[%c] %.*s\n", letter, int(text.size()), text.data());
    if (s.file && !s.fileFull) {
        const std::size_t bytes = text.size() + 5; // "[I] " and the newline
        if (s.fileBytes + bytes <= s.fileCapBytes) {
            std::fprintf(s.file, "[%c] %.*s\n", letter, int(text.size()), text.data());
            s.fileBytes += bytes;
        } else {
            // A long run must not fill the disk: the file stops whole lines short of its cap.
            s.fileFull = true;
            std::fprintf(s.file, "[W] The log file has reached its cap of %zu bytes; the rest of this run's log goes to stderr only\n",
                         s.fileCapBytes);
        }
        std::fflush(s.file);
    }
    // Copy so a sink may add or remove sinks while it runs.
    auto sinks = s.sinks;
    for (auto& [id, sink] : sinks) sink(level, text);
}

bool Log::OpenFile(const std::string& path, std::size_t capBytes) {
    CloseFile();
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
    if (State().file) std::fclose(State().file);
    State().file = nullptr;
}

void Log::SetStderrEnabled(bool enabled) { State().toStderr = enabled; }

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
