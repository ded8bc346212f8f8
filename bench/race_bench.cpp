// A whole race, headless at the fixed step, with the autopilot playing: the simulation cost
// of a frame (median and 99th percentile) and how many game seconds run per wall second.
// Scene "1" is a normal first level; "bench128" is a long course whose grid holds 128
// racers, all of them racing.
//   bench_race [assets folder]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "engine/base/Log.h"
#include "engine/prefs/PrefsStore.h"
#include "engine/scene/World.h"
#include "game/core/StaticNameMgr.h"
#include "game/race/GameMgr.h"

namespace {

struct Figures {
    double medianMicros = 0, p99Micros = 0, gamePerWall = 0, gameSeconds = 0;
    std::size_t frames = 0;
    int racers = 0;
};

// The simulation cost of each frame, in microseconds, until the session is over.
std::vector<double> FrameCosts(GameSession& session) {
    std::vector<double> micros;
    while (!session.Over()) {
        const auto start = std::chrono::steady_clock::now();
        session.Frame(GameSession::kFixedStep);
        micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    return micros;
}

Figures RaceOnce(const std::string& assets, const std::string& scene, int levelId, std::uint64_t seed) {
    const std::filesystem::path data = std::filesystem::temp_directory_path() / ("paverun-bench-" + scene);
    std::filesystem::remove_all(data);
    Figures f;
    {
        SessionSettings s;
        s.dataDir = data.string();
        s.assetsDir = assets;
        s.seed = seed;
        s.autoplay = true;
        s.firstScene = ""; // the level is opened straight away, without the boot
        s.autoplayBoundSeconds = 240;
        GameSession session(s);
        engine::PrefsStore::Shared().SetInt("LevelId", levelId);
        StaticNameMgr::Instance().Init(nullptr);
        if (!session.World().LoadScene(scene)) return f;
        std::vector<double> frames = FrameCosts(session);
        const RunResult r = session.Finish();
        f.frames = frames.size();
        if (!frames.empty()) {
            std::sort(frames.begin(), frames.end());
            f.medianMicros = frames[frames.size() / 2];
            f.p99Micros = frames[std::min(frames.size() - 1, frames.size() * 99 / 100)];
        }
        f.gameSeconds = r.gameSeconds;
        f.gamePerWall = r.wallSeconds > 0 ? r.gameSeconds / r.wallSeconds : 0;
        if (!r.report["levels"].empty()) f.racers = int(r.report["levels"][0]["racers"].size());
    }
    std::filesystem::remove_all(data);
    return f;
}

} // namespace

// A whole level cycle from the boot: level 1's race, its results, continue, until the next
// level's race controller is there. Game seconds and wall seconds.
void LevelCycle(const std::string& assets) {
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "paverun-bench-cycle";
    std::filesystem::remove_all(data);
    double cycleGame = -1, cycleWall = -1;
    {
        SessionSettings s;
        s.dataDir = data.string();
        s.assetsDir = assets;
        s.seed = 42;
        s.autoplay = true;
        s.levels = 2;
        s.autoplayBoundSeconds = 600;
        GameSession session(s);
        const void* first = nullptr;
        const auto wallStart = std::chrono::steady_clock::now();
        while (!session.Over() && cycleGame < 0) {
            session.Frame(GameSession::kFixedStep);
            const void* now = GameMgr::Instance.Get();
            if (!now) continue;
            if (!first) first = now;
            else if (now != first) {
                cycleGame = session.World().Clock().time;
                cycleWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
            }
        }
    }
    std::filesystem::remove_all(data);
    if (cycleGame < 0) std::printf("level cycle: the next level was not reached\n");
    else std::printf("level cycle (boot, level 1, results, level 2 loaded): %.1f game s, %.3f wall s\n", cycleGame, cycleWall);
}

int main(int argc, char** argv) {
    engine::Log::SetStderrEnabled(false);
    const std::string assets = argc > 1 ? argv[1] : PAVERUN_SOURCE_ASSETS;
    std::printf("%-10s %7s %8s %12s %12s %14s\n", "scene", "racers", "frames", "median µs", "p99 µs",
                "game s/wall s");
    const struct {
        const char* scene;
        int levelId;
    } runs[] = {{"1", 1}, {"bench128", 260}};
    for (const auto& run : runs) {
        const Figures f = RaceOnce(assets, run.scene, run.levelId, 42);
        std::printf("%-10s %7d %8zu %12.1f %12.1f %14.1f\n", run.scene, f.racers, f.frames, f.medianMicros, f.p99Micros,
                    f.gamePerWall);
    }
    LevelCycle(assets);
    return 0;
}
