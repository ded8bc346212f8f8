// The game binary: parses options, prepares the data folder, log and assets, then drives a
// game session (which opens the store and the boot scene) until the run's bound or a stop
// signal.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/GameRunner.h"
#include "app/Options.h"
#include "app/WindowDriver.h"
#include "engine/base/DataFolder.h"
#include "engine/base/Log.h"
#include "engine/base/Text.h"

namespace {

std::atomic<bool> gStop{false};
void OnSignal(int) { gStop = true; }


bool WriteReport(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return bool(out);
}

// The assets folder beside the binary (an install) or one level up (the build folder).
std::string DefaultAssetsDir() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec)
        for (const fs::path& candidate : {exe.parent_path() / "assets", exe.parent_path().parent_path() / "assets"})
            if (fs::is_directory(candidate / "scenes", ec)) return candidate.string();
    // A build outside the source tree still finds the checkout's assets.
    if (fs::is_directory(fs::path(PAVERUN_SOURCE_ASSETS) / "scenes", ec)) return PAVERUN_SOURCE_ASSETS;
    return "assets";
}

} // namespace

int main(int argc, char** argv) {
    std::string error;
    auto parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!parsed) {
        std::fprintf(stderr, "paverun: %s\n\n%s", error.c_str(), UsageText().c_str());
        return 2;
    }
    const AppOptions& options = *parsed;
    if (options.help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (options.headless && !options.screenshotPath.empty()) {
        std::fprintf(stderr, "paverun: --screenshot needs a window: a headless run draws nothing\n");
        return 2;
    }

    const std::string dataDir = engine::ResolveDataFolder("paverun", options.dataDir);
    if (auto problem = engine::EnsureDataFolder(dataDir)) {
        std::fprintf(stderr, "paverun: cannot use the data folder: %s\n", problem->c_str());
        return 1;
    }
    engine::Log::OpenFile(dataDir + "/log.txt");
    engine::Log::Info("Data folder: " + dataDir);

    const std::string assetsDir = options.assetsDir.empty() ? DefaultAssetsDir() : options.assetsDir;
    if (!std::filesystem::is_directory(assetsDir + "/scenes")) {
        engine::Log::Error("No game assets in \"" + assetsDir + "\" (its scenes folder is missing)");
        return 1;
    }

    const std::uint64_t seed =
        options.seed ? *options.seed
                     : std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^ std::uint64_t(::getpid());

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    SessionSettings settings;
    settings.dataDir = dataDir;
    settings.assetsDir = assetsDir;
    settings.seed = seed;
    settings.autoplay = options.autoplay;
    settings.adFailRate = options.adFailRate;
    settings.levels = options.levels;
    settings.frames = options.frames;
    settings.seconds = options.seconds;
    RunResult result;
    if (options.headless) {
        result = RunHeadless(settings, &gStop);
    } else {
        std::string why;
        auto windowed = RunWindowed(settings,
                                    {.width = options.windowWidth,
                                     .height = options.windowHeight,
                                     .fullscreen = options.fullscreen,
                                     .screenshotPath = options.screenshotPath},
                                    &gStop, why);
        if (!windowed) {
            engine::Log::Error("Cannot open a window: " + why + ". Run with --headless to play without one");
            engine::Log::CloseFile();
            return 1;
        }
        result = std::move(*windowed);
    }
    int exitCode = result.exitCode;
    // Names and texts come from the progress store, which may hold any bytes: what is not
    // UTF-8 is written as U+FFFD rather than refused.
    const auto text = [&] { return result.report.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n"; };
    if (!options.reportPath.empty() && !WriteReport(options.reportPath, text())) {
        engine::Log::Error("Cannot write the report to \"" + options.reportPath + "\"");
        exitCode = 1;
    }
    engine::Log::Info("Bye");
    engine::Log::CloseFile();
    return exitCode;
}
