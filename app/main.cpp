// The game binary: parses options, prepares the data folder, log, store and assets, opens
// the boot scene and runs frames at a fixed step until the run's bound or a stop signal.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "app/Options.h"
#include "engine/base/AssetReader.h"
#include "engine/base/DataFolder.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/base/Text.h"
#include "engine/input/Input.h"
#include "engine/EngineComponents.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/prefs/PrefsStore.h"
#include "engine/scene/World.h"
#include "game/GameComponents.h"
#include "game/pilot/Autopilot.h"
#include "game/pilot/RaceReport.h"

#include <fstream>

namespace {

volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

constexpr float kFixedStep = 1.0f / 60.0f;
// An autoplayed run that never decides its race still ends.
constexpr double kAutoplayBoundSeconds = 600.0;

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

    const std::string dataDir = engine::ResolveDataFolder("paverun", options.dataDir);
    if (auto problem = engine::EnsureDataFolder(dataDir)) {
        std::fprintf(stderr, "paverun: cannot use the data folder: %s\n", problem->c_str());
        return 1;
    }
    engine::SetCurrentDataFolder(dataDir);
    engine::Log::OpenFile(dataDir + "/log.txt");
    engine::Log::Info("Data folder: " + dataDir);

    const std::string assetsDir = options.assetsDir.empty() ? DefaultAssetsDir() : options.assetsDir;
    engine::AssetReader::Shared().SetRoot(assetsDir);
    if (!std::filesystem::is_directory(assetsDir + "/scenes")) {
        engine::Log::Error("No game assets in \"" + assetsDir + "\" (its scenes folder is missing)");
        return 1;
    }

    const std::uint64_t seed =
        options.seed ? *options.seed
                     : std::uint64_t(std::chrono::steady_clock::now().time_since_epoch().count()) ^ std::uint64_t(::getpid());
    engine::Random::Shared().Seed(seed);
    engine::Log::Info(engine::Cat("Random seed: ", seed));

    engine::PrefsStore::Shared().Open(dataDir);

    engine::ComponentRegistry& registry = engine::ComponentRegistry::Shared();
    engine::RegisterEngineComponents(registry);
    RegisterGameComponents(registry);

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    int exitCode = 0;
    {
        engine::World world(engine::AssetReader::Shared(), registry);
        engine::EngineSystems systems(world);
        AttachGameRules(world);
        if (!world.LoadScene("boot")) {
            engine::Log::Error("The boot scene cannot be loaded; stopping");
            exitCode = 1;
        } else {
            if (!options.headless) engine::Log::Info("No window in this build: running headless");
            std::unique_ptr<Autopilot> pilot;
            if (options.autoplay) pilot = std::make_unique<Autopilot>(seed);
            RaceReport report;
            const auto wallStart = std::chrono::steady_clock::now();
            while (!gStop) {
                if (options.frames && world.Clock().frameCount >= *options.frames) break;
                if (options.seconds && world.Clock().time >= *options.seconds) break;
                if (pilot && !options.seconds && world.Clock().time >= kAutoplayBoundSeconds) {
                    engine::Log::Warning("Autoplay: the race was not decided within the time bound");
                    break;
                }
                engine::Input::BeginFrame();
                if (pilot) pilot->Drive(world);
                world.Step(kFixedStep);
                report.Observe(world);
                if (pilot && report.LevelDecided()) break;
            }
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
            if (!options.reportPath.empty()) {
                const std::string text =
                    report.ToJson(seed, world.Clock().frameCount, world.Clock().time, wall).dump(2) + "\n";
                if (!WriteReport(options.reportPath, text)) {
                    engine::Log::Error("Cannot write the report to \"" + options.reportPath + "\"");
                    exitCode = 1;
                }
            }
        }
    }
    engine::PrefsStore::Shared().Close();
    engine::Log::Info("Bye");
    engine::Log::CloseFile();
    return exitCode;
}
