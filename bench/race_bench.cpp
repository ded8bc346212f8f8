// Whole races, headless at the fixed step, with the autopilot playing. One line a figure:
//   - per field size (8, 32, 128 and 512 racers on the 512-slot course "bench512", and 128 on
//     "bench128"): the race frames alone (median, 99th percentile, median per racer), apart
//     from the frames before the start, while the robots spawn and the countdown runs;
//   - a whole 8-racer level, its load included: game seconds per wall second;
//   - a level cycle from the boot: level 1's race, its results, continue, until level 2's
//     race controller is there;
//   - boot to the first frame: a new session opening the boot scene and stepping once.
//   bench_race [assets folder, "" for the source tree's] [field sizes on bench512, e.g. 8,32]
//   bench_race [assets folder] [field sizes] [race frames]: each field stops after that many race
//     frames and only the field lines are printed (a short run for a cache or call profiler)
//   bench_race [assets folder] level [runs]: only the 8-racer level, its median over the runs
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/GameSession.h"
#include "engine/base/Log.h"
#include "engine/prefs/PrefsStore.h"
#include "engine/scene/World.h"
#include "game/core/StaticNameMgr.h"
#include "game/race/GameMgr.h"
#include "game/race/GameState.h"

namespace {

using Clock = std::chrono::steady_clock;

double Micros(Clock::time_point since) { return std::chrono::duration<double, std::micro>(Clock::now() - since).count(); }

struct Spread {
    double median = 0, p99 = 0;
};

Spread SpreadOf(std::vector<double> v) {
    if (v.empty()) return {};
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 99 / 100)]};
}

// The level whose field is this many racers (a field grows by one every second level).
int LevelIdForRacers(int racers) { return (racers - 4) * 2 + 1; }

struct Race {
    std::vector<double> raceMicros, beforeMicros; // per frame: racing, and before the start
    int racers = 0;
    double gameSeconds = 0, wallSeconds = 0; // the load included
};

SessionSettings Settings(const std::string& assets, const std::filesystem::path& data) {
    SessionSettings s;
    s.dataDir = data.string();
    s.assetsDir = assets;
    s.seed = 42;
    s.autoplay = true;
    s.autoplayBoundSeconds = 240;
    return s;
}

// `raceFrames` > 0: the race stops after that many frames of play.
Race RaceOnce(const std::string& assets, const std::string& scene, int levelId, int raceFrames = 0) {
    const std::filesystem::path data = std::filesystem::temp_directory_path() /
                                          ("paverun-bench-" + scene + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(data);
    Race race;
    {
        SessionSettings s = Settings(assets, data);
        s.firstScene = ""; // the level is opened straight away, without the boot
        GameSession session(s);
        engine::PrefsStore::Shared().SetInt("LevelId", levelId);
        StaticNameMgr::Instance().Init(nullptr);
        const auto wallStart = Clock::now();
        if (!session.World().LoadScene(scene)) return race;
        while (!session.Over()) {
            const GameMgr* mgr = GameMgr::Instance.Get();
            const bool racing = mgr && mgr->gameState == GameState::Play;
            const auto start = Clock::now();
            session.Frame(GameSession::kFixedStep);
            (racing ? race.raceMicros : race.beforeMicros).push_back(Micros(start));
            if (raceFrames > 0 && int(race.raceMicros.size()) >= raceFrames) {
                if (const GameMgr* still = GameMgr::Instance.Get()) race.racers = still->GetRoleNum();
                break;
            }
        }
        race.wallSeconds = Micros(wallStart) / 1e6;
        const RunResult r = session.Finish();
        race.gameSeconds = r.gameSeconds;
        if (race.racers == 0 && !r.report["levels"].empty()) race.racers = int(r.report["levels"][0]["racers"].size());
    }
    std::filesystem::remove_all(data);
    return race;
}

void PrintField(const char* scene, const Race& race) {
    const Spread during = SpreadOf(race.raceMicros), before = SpreadOf(race.beforeMicros);
    std::printf("%-9s %4d racers: race frames %6zu  median %8.1f µs  p99 %8.1f µs  per racer %6.2f µs"
                "  | before the start %5zu frames, median %7.1f µs\n",
                scene, race.racers, race.raceMicros.size(), during.median, during.p99,
                race.racers > 0 ? during.median / race.racers : 0.0, race.beforeMicros.size(), before.median);
}

// Level 1's race, its results, continue, until the next level's race controller is there.
void LevelCycle(const std::string& assets) {
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "paverun-bench-cycle";
    std::filesystem::remove_all(data);
    double cycleGame = -1, cycleWall = -1;
    {
        SessionSettings s = Settings(assets, data);
        s.levels = 2;
        s.autoplayBoundSeconds = 600;
        GameSession session(s);
        const void* first = nullptr;
        const auto wallStart = Clock::now();
        while (!session.Over() && cycleGame < 0) {
            session.Frame(GameSession::kFixedStep);
            const void* now = GameMgr::Instance.Get();
            if (!now) continue;
            if (!first) first = now;
            else if (now != first) {
                cycleGame = session.World().Clock().time;
                cycleWall = Micros(wallStart) / 1e6;
            }
        }
    }
    std::filesystem::remove_all(data);
    if (cycleGame < 0) std::printf("level cycle: the next level was not reached\n");
    else std::printf("level cycle (boot, level 1, results, level 2 loaded): %.1f game s, %.3f wall s\n", cycleGame, cycleWall);
}

// A new session (the preferences store opened, the boot scene built) and its first frame.
void BootToFirstFrame(const std::string& assets) {
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "paverun-bench-boot";
    std::vector<double> ms;
    for (int i = 0; i < 9; ++i) {
        std::filesystem::remove_all(data);
        std::filesystem::create_directories(data);
        const auto start = Clock::now();
        {
            SessionSettings s = Settings(assets, data);
            GameSession session(s);
            session.Frame(GameSession::kFixedStep);
            ms.push_back(Micros(start) / 1000);
        }
    }
    std::filesystem::remove_all(data);
    const Spread s = SpreadOf(ms);
    std::printf("boot to first frame: median %.1f ms, max of 9 %.1f ms\n", s.median, *std::max_element(ms.begin(), ms.end()));
}

std::vector<int> FieldSizes(const char* list) {
    std::vector<int> out;
    std::stringstream in(list);
    for (std::string item; std::getline(in, item, ',');)
        if (const int n = std::atoi(item.c_str()); n >= 4 && n <= 512) out.push_back(n);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    engine::Log::SetStderrEnabled(false);
    const std::string assets = argc > 1 && *argv[1] ? argv[1] : PAVERUN_SOURCE_ASSETS;
    if (argc > 2 && std::string(argv[2]) == "level") {
        const int runs = std::max(1, argc > 3 ? std::atoi(argv[3]) : 7);
        std::vector<double> rates;
        for (int i = 0; i < runs; ++i) {
            const Race level = RaceOnce(assets, "1", LevelIdForRacers(8));
            rates.push_back(level.wallSeconds > 0 ? level.gameSeconds / level.wallSeconds : 0);
            std::printf("  run %d: %.1f game s in %.3f wall s\n", i, level.gameSeconds, level.wallSeconds);
        }
        std::printf("8-racer level on scene 1, load included: median of %d runs %.1f game s per wall s\n", runs,
                    SpreadOf(rates).median);
        return 0;
    }
    const std::vector<int> fields = FieldSizes(argc > 2 ? argv[2] : "8,32,128,512");
    if (argc > 3) {
        const int raceFrames = std::max(1, std::atoi(argv[3]));
        for (const int racers : fields)
            PrintField("bench512", RaceOnce(assets, "bench512", LevelIdForRacers(racers), raceFrames));
        return 0;
    }
    for (const int racers : fields) PrintField("bench512", RaceOnce(assets, "bench512", LevelIdForRacers(racers)));
    PrintField("bench128", RaceOnce(assets, "bench128", LevelIdForRacers(128)));

    const Race level = RaceOnce(assets, "1", LevelIdForRacers(8));
    std::printf("8-racer level on scene 1, load included: %.1f game s in %.3f wall s, %.1f game s per wall s\n",
                level.gameSeconds, level.wallSeconds, level.wallSeconds > 0 ? level.gameSeconds / level.wallSeconds : 0);
    LevelCycle(assets);
    BootToFirstFrame(assets);
    return 0;
}
