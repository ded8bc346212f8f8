#pragma once
// The engine's log: three levels, one entry a line. Every line goes to stderr as
// "[I] text", "[W] text" or "[E] text", to the log file once one is opened, and to any
// sinks that were added (tests capture the log that way).
#include <functional>
#include <string>
#include <string_view>

namespace engine {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    static void Info(std::string_view text);
    static void Warning(std::string_view text);
    static void Error(std::string_view text);
    static void Write(LogLevel level, std::string_view text);

    // Opens (truncates) the log file; the previous run's file is kept beside it as
    // "<name>.prev" so a restart does not lose the log of a crash.
    static bool OpenFile(const std::string& path);
    static void CloseFile();

    // Stops echoing to stderr (benchmarks); the file and sinks still receive lines.
    static void SetStderrEnabled(bool enabled);

    static int AddSink(Sink sink);
    static void RemoveSink(int id);

    static char LevelLetter(LogLevel level);
};

} // namespace engine
