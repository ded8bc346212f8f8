#pragma once
// Watches a run frame by frame and sums it up as JSON: one entry per level played, with the
// player's result, the coins before and after, and every racer's final state.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/Handle.h"
#include "game/racers/RoleTypes.h"

namespace engine {
class World;
}
class GameMgr;

class RaceReport {
public:
    // Call after every frame: notices a new level and records the racers as they are now.
    void Observe(engine::World& world);
    // The current level's race is decided: the results screen is open and every robot has
    // finished or is out of the race, or the results have been up for long enough.
    bool LevelDecided() const;
    // Levels whose race was decided.
    int DecidedCount() const;
    bool HasLevel() const { return !_levels.empty(); }
    // Levels seen so far.
    std::size_t LevelCount() const { return _levels.size(); }
    // The level seen last, for messages: level 3 (scene "2").
    std::string CurrentLevelText() const;

    nlohmann::ordered_json ToJson(std::uint64_t seed, long long frames, double gameSeconds, double wallSeconds) const;

    // How long robots still racing may keep the results waiting, unless told otherwise.
    static constexpr double kResultsPatienceSeconds = 25;
    void SetResultsPatience(double seconds) { _patience = seconds; }

private:
    // Written for every racer after every frame: kept small (states as they are, named only
    // in the JSON), so that a big field's entries take few cache lines.
    struct Racer {
        std::string name;
        double finishSeconds = -1;
        int rank = -1;
        int score = 0;
        int bricksLaid = 0;
        int shortcuts = 0;
        int portals = 0;
        int props = 0;
        float position[3] = {0, 0, 0};
        RoleState roleState = RoleState::WAIT;
        PlayState playState = PlayState::RUN;
        bool isPlayer = false;
        bool died = false;
    };
    struct Level {
        int levelId = 0;
        std::string scene;
        std::string result = "unfinished";
        int coinsBefore = 0;
        int coinsAfter = 0;
        double startTime = 0;
        double resultsOpenedAt = -1;
        double gameSeconds = 0;
        bool robotsDone = false;
        bool playerRevived = false;
        std::vector<Racer> racers;
    };

    bool Decided(const Level& level, double now) const;

    std::vector<Level> _levels;
    double _now = 0;
    double _patience = kResultsPatienceSeconds;
    engine::Handle<GameMgr> _controller; // a handle: a new level's controller may reuse the address
};
