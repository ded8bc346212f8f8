// Plays every scene many times headless, the autopilot against the robots, at the racer
// counts of the levels that reach the scene, and writes a markdown table of how the races
// went and whether each scene meets the targets for its place on the level ladder.
//
//   balance [--races N] [--scenes A-B] [--seed S] [--out FILE] <assets folder>
//
// Exit code 0 when every scene passes, 1 when one fails, 2 on bad arguments.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "game/core/Global.h"
#include "tools/BalanceRace.h"
#include "tools/BalanceSummary.h"

namespace {

// The scenes are named by the numbers 1 to 25. Parse bounds --scenes with this count, and
// MakeLadder searches until it has met this many scenes. The usage text, the error message and
// Explanation spell 25 out, so they have to be changed by hand along with it.
constexpr int kSceneCount = 25;
constexpr int kLevelsLooked = 50; // the levels whose racer counts a scene is played at

struct Options {
    int races = 32;
    int firstScene = 1, lastScene = kSceneCount;
    std::uint64_t seed = 1;
    // Empty means the table goes to stdout only.
    std::string out;
    std::string assets;
};

const char* const kUsage =
    "Usage: balance [--races N] [--scenes A-B] [--seed S] [--out FILE] <assets folder>\n"
    "  --races N     races per scene (default 32)\n"
    "  --scenes A-B  the scenes to play, from 1 to 25 (default 1-25; one number: that scene)\n"
    "  --seed S      the seed the races' seeds are drawn from (default 1)\n"
    "  --out FILE    also write the table, with its explanation, to FILE\n";

// The whole text has to be the number: for "12x" from_chars stops at the x, ptr is not end and the
// parse fails. Spaces, a leading plus, a minus for the unsigned seed and a value too large for T
// are refused too.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

// Stops at the first bad argument; the comma operator sets error and returns false in one
// statement. An option may repeat, the last one counting, but a second assets folder is an error.
bool Parse(int argc, char** argv, Options& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--races") {
            if (!hasValue || !ParseNumber(argv[++i], o.races) || o.races < 1) return error = "--races needs a whole number of 1 or more", false;
        } else if (a == "--scenes") {
            if (!hasValue) return error = "--scenes needs a range such as 1-25", false;
            const std::string v = argv[++i];
            const auto dash = v.find('-');
            // A range splits at its first dash, "3-7" into 3 and 7. Without a dash the same number
            // is both ends, so "4" plays scene 4 alone. "-5" leaves an empty first half, which
            // ParseNumber refuses.
            const bool ok = dash == std::string::npos
                                ? ParseNumber(v, o.firstScene) && ParseNumber(v, o.lastScene)
                                : ParseNumber(v.substr(0, dash), o.firstScene) && ParseNumber(v.substr(dash + 1), o.lastScene);
            if (!ok || o.firstScene < 1 || o.lastScene > kSceneCount || o.firstScene > o.lastScene)
                return error = "--scenes needs a range within 1-25 such as 3-7, not \"" + v + "\"", false;
        } else if (a == "--seed") {
            if (!hasValue || !ParseNumber(argv[++i], o.seed)) return error = "--seed needs a whole number", false;
        } else if (a == "--out") {
            // An empty name is refused because main reads an empty out as no file wanted.
            if (!hasValue || !*argv[i + 1]) return error = "--out needs a file", false;
            o.out = argv[++i];
        } else if (!a.empty() && a[0] == '-') {
            return error = "unknown option \"" + a + "\"", false;
        } else if (o.assets.empty()) {
            o.assets = a;
        } else {
            return error = "one assets folder only", false;
        }
    }
    if (o.assets.empty()) return error = "the assets folder is missing", false;
    return true;
}

// The levels from 1 to kLevelsLooked that play each scene, by the game's own rule, and the
// first level of all that reaches it (the ladder's order).
struct Ladder {
    std::map<int, std::vector<int>> levels;
    std::map<int, int> firstLevel;
    // Counted from 1, the scene with the lowest first level.
    std::map<int, int> position;
};

// Walks the levels upwards, asking the game which scene each one plays, then ranks the scenes by
// their first level. If scene 4 first shows at level 2 and scene 9 at level 5, scene 4 stands
// before scene 9.
Ladder MakeLadder() {
    Ladder ladder;
    // The level cap keeps the loop finite should some scene never come up.
    for (int level = 1; int(ladder.firstLevel.size()) < kSceneCount && level < 100000; ++level) {
        // stoi throws when a scene name does not start with a number, so the game's level scenes
        // must be numbered.
        const int scene = std::stoi(Global::LevelSceneName(level));
        if (level <= kLevelsLooked) ladder.levels[scene].push_back(level);
        // emplace does nothing for a scene already in the map, so the first and lowest level
        // stays.
        ladder.firstLevel.emplace(scene, level);
    }
    std::vector<std::pair<int, int>> order; // first level, scene
    // With the level first in the pair, the plain sort below orders by level. No two scenes tie,
    // since a level plays one scene.
    for (const auto& [scene, level] : ladder.firstLevel) order.push_back({level, scene});
    std::sort(order.begin(), order.end());
    for (std::size_t i = 0; i < order.size(); ++i) {
        ladder.position[order[i].second] = int(i) + 1;
        // A scene no level up to kLevelsLooked plays is played at its first level.
        if (ladder.levels[order[i].second].empty()) ladder.levels[order[i].second].push_back(order[i].first);
    }
    return ladder;
}

// The races, scenes and seed of this run go into the command, while its output path and assets
// folder are constant text. The time limits, bands and targets in the prose are typed out as well
// and do not follow a change of the rules.
std::string Explanation(const Options& o) {
    const bool all = o.firstScene == 1 && o.lastScene == kSceneCount;
    // A full run leaves --scenes out, as it is the default. Scene 4 alone gives " --scenes 4-4",
    // which Parse accepts.
    const std::string scenes =
        all ? "" : " --scenes " + std::to_string(o.firstScene) + "-" + std::to_string(o.lastScene);
    return "# Balance of the scenes\n"
           "\n"
           "Every scene raced many times headless by the autopilot against the robots, judged against the\n"
           "targets for its place on the level ladder. Generated by the balance tool; reproduce with\n"
           "\n"
           "```\n"
           "build/tools/balance --races " + std::to_string(o.races) + scenes + " --seed " + std::to_string(o.seed) +
           " --out docs/balance.md assets\n"
           "```\n"
           "\n"
           "Each race starts from a fresh progress store set to one of the levels 1-" + std::to_string(kLevelsLooked) +
           " that play the scene\n"
           "(taken in turn), which gives the race its number of racers, and is bounded: a race not decided\n"
           "within 300 s of game time counts as undecided. A race is decided once the results are up and\n"
           "every robot has finished or fallen, or 120 s later. The same seed gives the same table; another\n"
           "seed moves a scene's win rate by about ten points either way at 32 races. All 25 scenes at\n"
           "32 races take about eight minutes on one core; `--scenes 3-7` plays a few.\n"
           "\n"
           "Columns:\n"
           "- **scene**: the scene file (assets/scenes/<scene>.json).\n"
           "- **ladder**: the scene's place in the order players meet the scenes (1 = the first met).\n"
           "- **first level**: the first level that plays the scene.\n"
           "- **racers**: racers per race, player included (a range when the levels differ).\n"
           "- **races**: races played.\n"
           "- **pilot wins**: races where the pilot reached the finish (the level is passed).\n"
           "- **pilot 1st**: races where it reached it first.\n"
           "- **robots finished / fell / stuck**: shares of all robots of the decided races that reached the\n"
           "  finish, fell into the water, or were still on the course 120 s after the results opened.\n"
           "- **undecided**: races not decided within the bound.\n"
           "- **shortcut / portal / prop races**: decided races where a robot took a shortcut, went through a\n"
           "  portal, picked up a prop (`none`: the scene has no shortcut).\n"
           "- **median s**: median race time: the first finisher's time, or the race's end when nobody finished.\n"
           "- **time band s / win band**: the targets for the scene's ladder place. Ladder 1-3: median time\n"
           "  20-45 s and pilot wins 70-100 %; from there linearly to 60-110 s and 20-50 % on the last place.\n"
           "- **verdict**: PASS when no race is undecided, at least 95 % of the robots finish or fall, a robot\n"
           "  takes a shortcut on a scene that has one, and the median time and the pilot's win rate lie in\n"
           "  their bands; else FAIL with the targets missed (undecided, stuck, shortcut, time, win).\n"
           "\n";
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    std::string error;
    if (!Parse(argc, argv, o, error)) {
        std::fprintf(stderr, "balance: %s\n\n%s", error.c_str(), kUsage);
        return 2;
    }
    if (!std::filesystem::is_directory(o.assets + "/scenes")) {
        std::fprintf(stderr, "balance: no scenes folder in \"%s\"\n", o.assets.c_str());
        return 2;
    }
    // The game's chatter stays out of the way; its errors still show.
    engine::Log::SetStderrEnabled(false);
    // The sink below keeps a reference to this string, so it lives outside the loops and each race
    // rewrites it.
    std::string context;
    engine::Log::AddSink([&context](engine::LogLevel level, std::string_view text) {
        if (level == engine::LogLevel::Error)
            std::fprintf(stderr, "[E] %s: %.*s\n", context.c_str(), int(text.size()), text.data());
    });

    const Ladder ladder = MakeLadder();
    const auto started = std::chrono::steady_clock::now();
    std::string table = MarkdownHeader();
    std::fputs(table.c_str(), stdout);
    bool allPass = true;
    for (int scene = o.firstScene; scene <= o.lastScene; ++scene) {
        const std::vector<int>& levels = ladder.levels.at(scene);
        std::vector<RaceOutcome> races;
        // A scene that fails to load is not tried again: loaded ends the race loop, and Summarise
        // gets the outcomes gathered until then.
        bool hasShortcut = false, loaded = true;
        for (int i = 0; i < o.races && loaded; ++i) {
            BalanceRaceSettings race;
            race.assetsDir = o.assets;
            race.scene = std::to_string(scene);
            // Races take the scene's levels in turn: with levels 3 and 28, races 0, 1 and 2 play
            // 3, 28 and 3.
            race.levelId = levels[std::size_t(i) % levels.size()];
            // The seed depends only on the base seed, the scene and the race index, so a run of a
            // few scenes draws the same seeds as a full one. Seed 1, scene 2, race 0 gives 1000003
            // + 2018 + 0 = 1002021. Scenes lie 1009 apart, so with up to 1009 races each they
            // share no seed.
            race.seed = o.seed * 1000003ull + std::uint64_t(scene) * 1009ull + std::uint64_t(i);
            // Set before the race starts, so that errors logged while it loads or runs name it.
            context = "scene " + race.scene + " race " + std::to_string(i + 1) + " (level " +
                      std::to_string(race.levelId) + ", seed " + std::to_string(race.seed) + ")";
            const BalanceRaceResult result = PlayBalanceRace(race);
            loaded = result.sceneLoaded;
            hasShortcut = hasShortcut || result.hasShortcut;
            if (loaded) races.push_back(result.outcome);
        }
        const SceneRow row = Summarise(std::to_string(scene), ladder.position.at(scene), kSceneCount,
                                       ladder.firstLevel.at(scene), hasShortcut, races);
        allPass = allPass && row.Pass();
        const std::string line = MarkdownRow(row);
        std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
        table += line;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("\n%d scenes x %d races in %.1f s of wall time: %s\n", o.lastScene - o.firstScene + 1, o.races, wall,
                allPass ? "every scene passes" : "some scenes fail");
    if (!o.out.empty()) {
        std::ofstream out(o.out, std::ios::binary | std::ios::trunc);
        out << Explanation(o) << table;
        // Open and write errors both leave the stream failed, so one test covers them. Exit code 1
        // then stands even when all scenes pass.
        if (!out) {
            std::fprintf(stderr, "balance: cannot write \"%s\"\n", o.out.c_str());
            return 1;
        }
    }
    return allPass ? 0 : 1;
}
