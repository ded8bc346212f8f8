/*
 * Keeps a running record of each level of a run and writes it out as JSON. Observe copies the live
 * race into the last entry of _levels after a frame, starting a new entry when the race controller
 * changes; earlier entries are then left as they were. LevelDecided and DecidedCount read those
 * entries together with _now, the time of the last Observe that found a controller, so their
 * answers are only as fresh as that call.
 */
#include "game/pilot/RaceReport.h"

#include "engine/base/Text.h"
#include "engine/prefs/PrefsStore.h"
#include "engine/scene/World.h"
#include "game/core/GameSaveData.h"
#include "game/race/GameMgr.h"
#include "game/racers/Player.h"
#include "game/racers/Robot.h"
#include "game/screens/BalanceUI.h"
#include "game/screens/UIMgr.h"

namespace {

const char* StateName(RoleState s) {
    switch (s) {
    case RoleState::WAIT: return "WAIT";
    case RoleState::PLAY: return "PLAY";
    case RoleState::WAIT_REVIVE: return "WAIT_REVIVE";
    case RoleState::DIE: return "DIE";
    case RoleState::END: return "END";
    case RoleState::END_SPRINT: return "END_SPRINT";
    }
    return "?";
}

// The last branch takes whatever is neither RUN nor PAVE_ROAD, so a new PlayState would be
// reported as JUMP until it gets its own case here.
const char* PlayStateName(PlayState s) {
    return s == PlayState::RUN ? "RUN" : s == PlayState::PAVE_ROAD ? "PAVE_ROAD" : "JUMP";
}

} // namespace

void RaceReport::Observe(engine::World& world) {
    GameMgr* mgr = GameMgr::Instance.Get();
    if (!mgr) return;
    const double now = world.Clock().time;
    _now = now;
    // The handle starts out empty, so the first controller seen also adds an entry. That is what
    // makes the _levels.back() below valid.
    if (_controller.Get() != mgr) {
        _controller = mgr;
        Level level;
        // A finish raises the stored level at once; the level played is the one read now.
        level.levelId = GameSaveData::PlayerSaver::GetLevelId();
        level.scene = world.ActiveScene().Name();
        level.coinsBefore = level.coinsAfter = GameSaveData::PlayerSaver::GetCoin();
        level.startTime = now;
        _levels.push_back(std::move(level));
    }
    Level& level = _levels.back();
    level.gameSeconds = now - level.startTime;
    level.coinsAfter = GameSaveData::PlayerSaver::GetCoin();
    UIMgr* ui = UIMgr::Instance.Get();
    const bool resultsOpen = ui && ui->HasUI(BalanceUI::kScreenName);
    // Worked out afresh on every call, so the result follows the screen: it reads "unfinished"
    // whenever the results are not open.
    level.result = !resultsOpen ? "unfinished" : (mgr->isWin ? "win" : "lose");
    // Only the first opening is stamped; -1 means not yet. Decided counts its patience from this
    // moment, so later frames must not move it.
    if (resultsOpen && level.resultsOpenedAt < 0) level.resultsOpenedAt = now;
    const Player* player = mgr->player.Get();
    if (player) level.playerRevived = player->isRevive;

    // Written over last frame's entries, every field of each, so their text keeps its room.
    std::size_t count = 0;
    // Starts false when there are no robots, so such a race is decided by the patience alone.
    bool robotsDone = !mgr->robots.empty();
    for (const auto& handle : mgr->roleRanks) {
        const Role* role = handle.Get();
        if (!role) continue;
        // The list grows before the reference is taken, because growing may move the entries and
        // leave an older reference dangling.
        if (count == level.racers.size()) level.racers.emplace_back();
        Racer& r = level.racers[count++];
        r.name = role->roleName;
        r.isPlayer = role == player; // as mgr->IsPlayer(role), the player resolved once
        r.rank = role->rank;
        r.roleState = role->roleState;
        r.score = role->score;
        const Role::RaceStats& stats = role->raceStats;
        r.bricksLaid = stats.bricksLaid;
        r.died = stats.fellInWater;
        r.finishSeconds = stats.finishSeconds;
        r.shortcuts = stats.shortcutsTaken;
        r.portals = stats.portalsUsed;
        r.props = stats.propsPicked;
        const engine::Vec3 p = role->transform().Position();
        r.position[0] = p.x;
        r.position[1] = p.y;
        r.position[2] = p.z;
        r.playState = role->playState;
        // END_SPRINT still counts as racing here; a robot is done only at END or DIE.
        if (!r.isPlayer && role->roleState != RoleState::END && role->roleState != RoleState::DIE) robotsDone = false;
    }
    // Drops entries left from a frame that had more racers. An emptied handle in roleRanks is
    // skipped above, so count can be smaller than the ranking.
    level.racers.resize(count);
    // Every robot is on the course once the race is in play.
    level.robotsDone = robotsDone && mgr->gameState == GameState::Play;
}

// The result test must come first: resultsOpenedAt is a real time only once the results have been
// open. With results opened at 100 and a patience of 25, a race with robots still running is
// decided at 125.
bool RaceReport::Decided(const Level& level, double now) const {
    if (level.result == "unfinished") return false;
    return level.robotsDone || now - level.resultsOpenedAt >= _patience;
}

std::string RaceReport::CurrentLevelText() const {
    if (_levels.empty()) return "no level";
    return engine::Cat("level ", _levels.back().levelId, " (scene \"", _levels.back().scene, "\")");
}

bool RaceReport::LevelDecided() const { return !_levels.empty() && Decided(_levels.back(), _now); }

// Earlier levels need only a result, since their robots are no longer observed; the last one must
// also pass the robot or patience test in Decided.
int RaceReport::DecidedCount() const {
    int n = 0;
    for (std::size_t i = 0; i < _levels.size(); ++i)
        // A level the run has moved on from was decided when it moved on.
        n += (i + 1 < _levels.size() ? _levels[i].result != "unfinished" : Decided(_levels[i], _now)) ? 1 : 0;
    return n;
}

nlohmann::ordered_json RaceReport::ToJson(std::uint64_t seed, long long frames, double gameSeconds,
                                          double wallSeconds) const {
    nlohmann::ordered_json out;
    out["seed"] = seed;
    out["frames"] = frames;
    out["gameSeconds"] = gameSeconds;
    out["wallSeconds"] = wallSeconds;
    // Set to an array up front so that a run without levels gives [] rather than null; the racers
    // and the progress object are prepared in the same way.
    out["levels"] = nlohmann::ordered_json::array();
    for (const Level& level : _levels) {
        nlohmann::ordered_json l;
        l["levelId"] = level.levelId;
        l["scene"] = level.scene;
        l["result"] = level.result;
        l["coinsBefore"] = level.coinsBefore;
        l["coinsAfter"] = level.coinsAfter;
        l["gameSeconds"] = level.gameSeconds;
        l["playerRevived"] = level.playerRevived;
        l["racers"] = nlohmann::ordered_json::array();
        for (const Racer& r : level.racers) {
            nlohmann::ordered_json j;
            j["name"] = r.name;
            j["isPlayer"] = r.isPlayer;
            j["rank"] = r.rank;
            j["roleState"] = StateName(r.roleState);
            j["score"] = r.score;
            j["bricksLaid"] = r.bricksLaid;
            j["died"] = r.died;
            // A negative time means the racer has not finished and becomes null, so that a reader
            // cannot take -1 for a time.
            j["finishSeconds"] = r.finishSeconds < 0 ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(r.finishSeconds);
            j["shortcuts"] = r.shortcuts;
            j["portals"] = r.portals;
            j["props"] = r.props;
            j["position"] = {r.position[0], r.position[1], r.position[2]};
            j["playState"] = PlayStateName(r.playState);
            l["racers"].push_back(std::move(j));
        }
        out["levels"].push_back(std::move(l));
    }
    // The progress store as the run left it.
    nlohmann::ordered_json progress = nlohmann::ordered_json::object();
    for (const auto& e : engine::PrefsStore::Shared().All())
        progress[e.key] = e.isInteger ? nlohmann::ordered_json(e.integer) : nlohmann::ordered_json(e.text);
    out["progress"] = std::move(progress);
    return out;
}
