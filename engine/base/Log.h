#pragma once
// The engine's log: three levels, one entry a line. Every line goes to stderr as
// "[I] text", "[W] text" or "[E] text", to the log file once one is opened (up to its cap),
// and to any sinks that were added (tests capture the log that way). Sinks see each line at
// once; stderr and the file get it from a buffer, so a line costs no system call: the buffer
// is written out with every warning or error, once its oldest line is kFlushIntervalSeconds
// old (checked with every line and by FlushIfDue, which the game calls after every frame),
// by Flush, and at exit.
#include <cstddef>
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

    // A run's log file holds at most this much; once the next line would pass it, one note
    // says so in the file and the rest of the run's lines go to stderr and sinks only.
    static constexpr std::size_t kFileCapBytes = 4 * 1024 * 1024;

    // Opens (truncates) the log file; the previous run's file is kept beside it as
    // "<name>.prev" so a restart does not lose the log of a crash.
    static bool OpenFile(const std::string& path, std::size_t capBytes = kFileCapBytes);
    static void CloseFile();
    // Writes out what is buffered for stderr and the file.
    static void Flush();
    // Flush, when the oldest buffered line has waited the flush interval.
    static void FlushIfDue();
    static constexpr double kFlushIntervalSeconds = 0.2;
    // How long an information line may wait in the buffer (kFlushIntervalSeconds unless
    // changed; a test sets a long one so that a slow machine cannot flush early).
    static void SetFlushInterval(double seconds);

    // Stops echoing to stderr (benchmarks); the file and sinks still receive lines.
    static void SetStderrEnabled(bool enabled);

    static int AddSink(Sink sink);
    static void RemoveSink(int id);

    static char LevelLetter(LogLevel level);
};

} // namespace engine
