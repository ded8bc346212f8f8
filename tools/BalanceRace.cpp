/*
 * Plays one race in a session of its own and boils the run report down to a RaceOutcome.
 * PlayBalanceRace stores the level before it loads the scene, steps fixed frames until the session
 * is over, reads the scene and the race clock, and then finishes the session to get its report.
 * OutcomeFromReport does the counting on the JSON alone, so it needs no session.
 */
#include "tools/BalanceRace.h"

#include "app/GameSession.h"
#include "engine/base/Log.h"
#include "engine/base/ScratchFolder.h"
#include "engine/scene/World.h"
#include "game/core/GameSaveData.h"
#include "game/race/GameMgr.h"
#include "game/racers/LevelProps.h"

RaceOutcome OutcomeFromReport(const nlohmann::ordered_json& report, bool decided, double raceSeconds) {
    RaceOutcome out;
    out.decided = decided;
    const auto levels = report.find("levels");
    if (levels == report.end() || !levels->is_array() || levels->empty()) {
        // Without a level there is nothing to judge, so the race counts as undecided whatever the
        // caller passed.
        out.decided = false;
        return out;
    }
    const auto& level = levels->front();
    out.levelId = level.value("levelId", 0);
    out.pilotWon = level.value("result", std::string()) == "win";
    double firstFinish = -1;
    for (const auto& racer : level["racers"]) {
        ++out.racers;
        const auto& finish = racer["finishSeconds"];
        // Keeps the earliest finish, the player's included; -1 means none so far, and a value that
        // is not a number is a racer without a finish time.
        if (finish.is_number() && (firstFinish < 0 || finish.get<double>() < firstFinish)) firstFinish = finish.get<double>();
        if (racer.value("isPlayer", false)) {
            out.pilotFirst = racer.value("rank", -1) == 1;
            // The player counts among the racers only; the sums below are the robots' alone.
            continue;
        }
        ++out.robots;
        if (racer.value("died", false)) ++out.robotsFell;
        else if (racer.value("roleState", std::string()) == "END") ++out.robotsFinished;
        out.shortcutsTaken += racer.value("shortcuts", 0);
        out.portalsUsed += racer.value("portals", 0);
        out.propsPicked += racer.value("props", 0);
    }
    out.raceSeconds = firstFinish >= 0 ? firstFinish : raceSeconds;
    return out;
}

BalanceRaceResult PlayBalanceRace(const BalanceRaceSettings& s) {
    engine::ScratchFolder data("paverun-balance-"); // a progress store of the race's own
    SessionSettings settings;
    settings.assetsDir = s.assetsDir;
    settings.dataDir = data.Path();
    settings.seed = s.seed;
    settings.autoplay = true;
    settings.levels = 1;
    settings.autoplayBoundSeconds = s.boundSeconds;
    settings.resultsPatienceSeconds = s.robotPatienceSeconds;
    settings.firstScene = ""; // the level's scene is loaded once the store holds the level
    BalanceRaceResult result;
    GameSession session(settings);
    GameSaveData::PlayerSaver::SetLevelId(s.levelId);
    engine::World& world = session.World();
    if (!world.LoadScene(s.scene)) {
        engine::Log::Error("balance: the scene \"" + s.scene + "\" cannot be loaded");
        return result;
    }
    result.sceneLoaded = true;
    while (!session.Over()) session.Frame(GameSession::kFixedStep);
    result.hasShortcut = !world.ActiveScene().FindObjectsOfType<ShortCut>().empty();
    // The clock is read before Finish; without a game manager the fallback time is 0.
    const GameMgr* mgr = GameMgr::Instance.Get();
    const double raceSeconds = mgr ? mgr->RaceSeconds() : 0;
    const RunResult run = session.Finish();
    // An exit code of 0 is what makes the race decided.
    result.outcome = OutcomeFromReport(run.report, run.exitCode == 0, raceSeconds);
    return result;
}
