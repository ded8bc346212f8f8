#pragma once
// One balance race: a headless game session with the autopilot on a fresh progress store
// set to a level, the level's scene loaded directly, played until the race is decided or
// its bound runs out, and summed up from the session's run report.
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "tools/BalanceSummary.h"

struct BalanceRaceSettings {
    std::string assetsDir;
    std::string scene;
    int levelId = 1;       // stored before the scene loads: it sets the number of racers
    std::uint64_t seed = 0;
    double boundSeconds = 300; // game time the level may take before it counts as undecided
    // How long robots still on the course may keep the results waiting; those still there
    // then count as stuck.
    double robotPatienceSeconds = 120;
};

struct BalanceRaceResult {
    RaceOutcome outcome;
    bool sceneLoaded = false;
    bool hasShortcut = false; // the scene holds a shortcut
};

BalanceRaceResult PlayBalanceRace(const BalanceRaceSettings& settings);

// The outcome of the run report's single level; `raceSeconds` stands when nobody finished.
RaceOutcome OutcomeFromReport(const nlohmann::ordered_json& report, bool decided, double raceSeconds);
