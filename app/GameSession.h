#pragma once
// One running game: it sets up what the game needs from the process (assets root, data
// folder, seed, preferences store, ad network), owns the component registry, the world, the
// engine systems and the game rules, and with autoplay the pilot; a report watches every
// frame. Going away, it puts everything back in reverse order (ad network, ad events,
// preferences, analytics record, input, data folder, assets root), so one process can make
// and drop several in a row and each plays as if it were the first.
//
// Input starts afresh with each session, the screen size too: a window driver tells the
// screen its size after making the session.
//
// Drivers are thin loops around Frame: the headless one (GameRunner) steps at the fixed step
// until Over(); a window driver calls Frame, then World().Draw(), once per displayed frame; a
// browser calls one frame per callback. No game state lives in a driver.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/EngineComponents.h"
#include "engine/ads/AdNetwork.h"
#include "engine/ads/HouseAdNetwork.h"
#include "game/pilot/RaceReport.h"

class Autopilot;

struct SessionSettings {
    std::string assetsDir; // holds scenes/
    std::string dataDir;   // prepared by the caller; empty: no preferences store is opened
    std::uint64_t seed = 0;
    bool autoplay = false;
    int levels = 1;        // with autoplay: the run ends once this many levels are decided
    double adFailRate = 0; // share of house-ad loads that fail, 0..1
    engine::AdNetwork* adNetwork = nullptr; // not owned; empty: a house network on the seed
    bool gameRules = true; // the world refuses levels that cannot hold a race (AttachGameRules)
    std::optional<long long> frames;
    std::optional<double> seconds;
    // With autoplay: game time each level may take, from its race controller's first frame
    // to the next level's; a level that takes longer ends the run.
    double autoplayBoundSeconds = 600;
    // With autoplay: how long robots still racing may keep a level's results waiting before
    // the level counts as decided.
    double resultsPatienceSeconds = RaceReport::kResultsPatienceSeconds;
    std::string firstScene = "boot"; // empty: none (a test builds its objects by hand)
    bool fixedStep = false;          // a window run steps at kFixedStep too (always with autoplay)
    // Makes the sound device for the run (a window run's mixer); empty: the run is silent.
    std::function<std::unique_ptr<engine::AudioBackend>()> soundDevice;
};

// The exit code of an autoplayed run that ended before all its levels were played (a level
// not decided within its bound, a frame or time bound, a stop).
constexpr int kExitLevelsUnplayed = 3;

struct RunResult {
    int exitCode = 0;
    long long frames = 0;
    double gameSeconds = 0;
    double wallSeconds = 0;
    nlohmann::ordered_json report;
};

class GameSession {
public:
    // The step of headless and autoplayed runs: a seed replays the same race.
    static constexpr float kFixedStep = 1.0f / 60.0f;
    // The longest step a variable-step run takes: a stalled window does not throw the race
    // forward in one jump.
    static constexpr float kMaxStep = 0.1f;

    explicit GameSession(SessionSettings settings);
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    // One frame of `dt` seconds: the input frame begins, `feedInput` hands over the
    // platform's events of this frame, the pilot drives, the world steps, the report looks,
    // and the run's bounds are checked. Nothing once the run is over.
    void Frame(float dt, const std::function<void()>& feedInput = {});
    // The step for a frame that took `wallSeconds`: the fixed step when the run uses it,
    // else the wall time, at most kMaxStep.
    float StepFor(double wallSeconds) const;
    bool UsesFixedStep() const { return _settings.fixedStep || _settings.autoplay; }

    // Ends the run (a stop signal, the window closed); the first reason given is kept.
    void Stop(const std::string& reason);
    bool Over() const { return _over; }
    // Why the run ended; empty while it runs.
    const std::string& EndReason() const { return _endReason; }
    // The outcome so far; at the end, the run's exit code and report. The first call after
    // a short autoplayed run logs why it was short.
    RunResult Finish();

    engine::World& World() { return *_world; }
    engine::EngineSystems& Systems() { return *_systems; }

private:
    void End(std::string reason, bool fault = false);
    void CheckBounds();

    SessionSettings _settings;
    // What the session replaces in the process, put back when it goes.
    std::string _savedAssetsRoot;
    std::string _savedDataFolder;

    engine::ComponentRegistry _registry;
    std::unique_ptr<engine::HouseAdNetwork> _houseAds;
    std::unique_ptr<engine::World> _world;
    std::unique_ptr<engine::EngineSystems> _systems;
    std::unique_ptr<Autopilot> _pilot;
    RaceReport _report;

    bool _failed = false; // the first scene could not be loaded
    bool _over = false;
    bool _endIsFault = false;
    bool _shortLogged = false;
    std::string _endReason;
    double _endAt = -1;           // with autoplay: when the last level's results have opened
    std::size_t _levelsSeen = 0;
    double _levelStartedAt = 0;   // the boot counts toward the first level
    std::chrono::steady_clock::time_point _wallStart;
};
