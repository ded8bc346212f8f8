#pragma once
// Command-line options of the game binary. One table in Options.cpp describes them all, for the
// parsing, the checks of values and the --help text alike; its library stays behind this header.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct AppOptions {
    bool headless = false;
    bool help = false;
    std::optional<long long> frames;   // stop after this many frames
    std::optional<double> seconds;     // stop after this much game time
    std::string dataDir;               // empty: the default data folder
    std::string assetsDir;             // empty: found next to the binary
    std::optional<std::uint64_t> seed; // empty: drawn from the clock, and logged
    bool autoplay = false;             // the pilot plays, through pointer input
    int levels = 1;                    // with autoplay: levels to play
    std::string reportPath;            // empty: no report
    double adFailRate = 0;             // share of house-ad loads that fail, 0..1
    int windowWidth = 540;             // the window's size in points (portrait by default)
    int windowHeight = 960;
    bool fullscreen = false;
    std::string screenshotPath;        // empty: no screenshot; else a PNG of the last frame drawn
};

// Parses argv[1..]; on a bad option returns nothing and sets `error` to one line that names the
// option and what it takes (or the unknown argument).
std::optional<AppOptions> ParseOptions(const std::vector<std::string>& args, std::string& error);

// The --help text: usage, then every option with what it means.
std::string UsageText();
