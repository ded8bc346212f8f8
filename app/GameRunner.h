#pragma once
// Runs the game headless at a fixed step: the boot scene, then whatever the game loads, with
// the autopilot playing when asked, until a bound is reached or the race is decided. The
// binary and the race benchmark share it.
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

struct RunSettings {
    std::string dataDir;   // prepared by the caller
    std::string assetsDir; // holds scenes/
    std::uint64_t seed = 0;
    bool autoplay = false;
    int levels = 1; // with autoplay: the run ends once this many levels are decided
    double adFailRate = 0; // share of house-ad loads that fail, 0..1
    std::optional<long long> frames;
    std::optional<double> seconds;
    // With autoplay: game time each level may take, from its race controller's first frame
    // to the next level's; a level that takes longer ends the run.
    double autoplayBoundSeconds = 600;
    std::string firstScene = "boot";
    const std::atomic<bool>* stop = nullptr; // set from a signal handler to end the run
    // Called with each frame's simulation time in microseconds (benchmarks).
    std::function<void(double)> onFrame;
};

// The exit code of an autoplayed run that ended before all its levels were played (a level
// not decided within its bound, a frame or time bound, a stop signal).
constexpr int kExitLevelsUnplayed = 3;

struct RunResult {
    int exitCode = 0;
    long long frames = 0;
    double gameSeconds = 0;
    double wallSeconds = 0;
    nlohmann::ordered_json report;
};

RunResult RunGame(const RunSettings& settings);
