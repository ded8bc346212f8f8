/*
 * Builds a playable run from process-wide singletons and objects it owns, steps it, and turns its
 * outcome into a result. The constructor swaps the shared state and loads the first scene. Frame
 * then takes input, steps the world, lets the report look and asks CheckBounds whether to go on.
 * Endings go through End, which sets the flag that drivers poll, and Finish reads the outcome from
 * the report, the clock and the pilot. Because the singletons are shared, sessions must follow one
 * another and not overlap.
 */
#include "app/GameSession.h"

#include <algorithm>

#include "engine/ads/AdEventQueue.h"
#include "engine/ads/HouseAdNetwork.h"
#include "engine/analytics/EventLog.h"
#include "engine/base/AssetReader.h"
#include "engine/base/DataFolder.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/base/Text.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefsStore.h"
#include "game/GameComponents.h"
#include "game/core/StaticDataHelper.h"
#include "game/pilot/Autopilot.h"

GameSession::GameSession(SessionSettings settings) : _settings(std::move(settings)) {
    // The parameter has been moved from by now, so everything below reads the member.
    const SessionSettings& s = _settings;
    engine::AssetReader& assets = engine::AssetReader::Shared();
    _savedAssetsRoot = assets.Root();
    assets.SetRoot(s.assetsDir);
    StaticDataHelper::ResetPath(); // the tables are found under the new root
    engine::Random::Shared().Seed(s.seed);
    engine::Log::Info(engine::Cat("Random seed: ", s.seed));
    engine::Input::Reset();
    if (!s.dataDir.empty()) {
        _savedDataFolder = engine::CurrentDataFolder();
        engine::SetCurrentDataFolder(s.dataDir);
        engine::PrefsStore::Shared().Open(s.dataDir);
    }

    engine::RegisterEngineComponents(_registry);
    RegisterGameComponents(_registry);
    // The run's ads come from a house network on the run's seed unless the caller brings
    // one; either outlives the world.
    if (!s.adNetwork)
        _houseAds = std::make_unique<engine::HouseAdNetwork>(
            engine::HouseAdNetwork::Settings{.failRate = s.adFailRate, .seed = s.seed});
    engine::AdNetwork::SetCurrent(s.adNetwork ? s.adNetwork : _houseAds.get());

    _world = std::make_unique<engine::World>(assets, _registry);
    _systems = std::make_unique<engine::EngineSystems>(*_world, s.soundDevice ? s.soundDevice() : nullptr);
    if (s.gameRules) AttachGameRules(*_world);
    if (!s.firstScene.empty() && !_world->LoadScene(s.firstScene)) {
        engine::Log::Error("The scene \"" + s.firstScene + "\" cannot be loaded; stopping");
        // Returning here leaves _pilot null and _wallStart unset, which is why Finish tests
        // _failed before it measures any time.
        _failed = true;
        End("the first scene cannot be loaded", true);
        return;
    }
    if (s.autoplay) _pilot = std::make_unique<Autopilot>(s.seed);
    _report.SetResultsPatience(s.resultsPatienceSeconds);
    _wallStart = std::chrono::steady_clock::now();
    // A bound can be met before any frame: with frames = 0 the session is over once constructed.
    CheckBounds();
}

GameSession::~GameSession() {
    // Users go before what they use: the systems were built on the world, and the world goes
    // before the ad network is unset and freed. Leaving this to the members' own destruction would
    // be too late, since that runs after this body has already put the singletons back.
    _pilot.reset();
    _systems.reset();
    _world.reset();
    engine::AdNetwork::SetCurrent(nullptr);
    _houseAds.reset();
    engine::AdEventQueue::Shared().Clear(); // nothing of this run reaches the next one
    if (!_settings.dataDir.empty()) engine::PrefsStore::Shared().Close();
    engine::EventLog::Shared().Close();
    engine::Input::Reset();
    // _savedDataFolder was filled under this same condition; without a dataDir there is nothing to
    // put back.
    if (!_settings.dataDir.empty()) engine::SetCurrentDataFolder(_savedDataFolder);
    engine::AssetReader::Shared().SetRoot(_savedAssetsRoot);
    StaticDataHelper::ResetPath();
}

void GameSession::Frame(float dt, const std::function<void()>& feedInput) {
    if (_over) return;
    engine::World& world = *_world;
    engine::Input::BeginFrame();
    if (feedInput) feedInput();
    if (_pilot) {
        // The report still shows the previous frame here, as Observe runs after the step. With
        // levels = 3 and the third decided, 3 < 3 is false, so the pilot may not continue into a
        // fourth.
        _pilot->SetMayContinue(_report.LevelDecided() && _report.DecidedCount() < _settings.levels);
        _pilot->Drive(world);
    }
    world.Step(dt);
    _report.Observe(world);
    if (_report.LevelCount() != _levelsSeen) {
        // Each level has the whole bound from the moment its race controller is there.
        _levelsSeen = _report.LevelCount();
        _levelStartedAt = world.Clock().time;
    }
    // A negative _endAt means no end is scheduled yet. If the last level is decided at 42.0 s, the
    // run ends on the first frame at or past 43.0 s. CheckBounds still runs in between, so another
    // bound can end the run first with its own reason.
    if (_pilot && _report.DecidedCount() >= _settings.levels) {
        // Let the results screen open fully (its first frame reports the level).
        if (_endAt < 0) _endAt = world.Clock().time + 1.0;
        else if (world.Clock().time >= _endAt) {
            End(engine::Cat("the ", _settings.levels, " levels asked were played"));
            engine::Log::FlushIfDue();
            return;
        }
    }
    CheckBounds();
    engine::Log::FlushIfDue(); // lines wait a moment to leave together
}

// The first bound met gives the reason, so frames win over seconds when both are reached in one
// frame. The last one needs a pilot and counts from _levelStartedAt: with 600 s allowed and a
// level first seen at 50 s, it ends the run at 650 s.
void GameSession::CheckBounds() {
    const SessionSettings& s = _settings;
    const engine::FrameClock& clock = _world->Clock();
    if (s.frames && clock.frameCount >= *s.frames)
        End(engine::Cat("the bound of ", *s.frames, " frames was reached"));
    else if (s.seconds && clock.time >= *s.seconds)
        End(engine::Cat("the bound of ", *s.seconds, " s of game time was reached"));
    else if (_pilot && clock.time - _levelStartedAt >= s.autoplayBoundSeconds)
        End(_report.HasLevel() ? engine::Cat(_report.CurrentLevelText(), " was not decided within ",
                                             s.autoplayBoundSeconds, " s of game time")
                               : engine::Cat("no race began within ", s.autoplayBoundSeconds, " s of game time"),
            true);
}

// A negative wall time becomes 0. A stall of 0.25 s advances the game by 0.1 s, and the remaining
// 0.15 s is dropped, not caught up later.
float GameSession::StepFor(double wallSeconds) const {
    if (UsesFixedStep()) return kFixedStep;
    return std::clamp(float(wallSeconds), 0.0f, kMaxStep);
}

void GameSession::Stop(const std::string& reason) { End(reason); }

// Later calls change nothing, so a stop signal cannot overwrite the reason of a bound already
// reached. `fault` selects only whether Finish logs a short run as an error or a warning; the exit
// code does not depend on it.
void GameSession::End(std::string reason, bool fault) {
    if (_over) return;
    _over = true;
    _endReason = std::move(reason);
    _endIsFault = fault;
}

// Each call builds a new result from the current state, so it can be asked mid-run; _shortLogged
// is what keeps the log line from repeating.
RunResult GameSession::Finish() {
    RunResult result;
    if (_failed) {
        result.exitCode = 1;
        return result;
    }
    const engine::FrameClock& clock = _world->Clock();
    result.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - _wallStart).count();
    result.frames = clock.frameCount;
    result.gameSeconds = clock.time;
    result.report = _report.ToJson(_settings.seed, result.frames, result.gameSeconds, result.wallSeconds);
    if (!_pilot) return result;

    const int levels = _settings.levels;
    // The cap keeps levelsPlayed from exceeding levelsAsked whatever the report has counted.
    const int played = std::min(_report.DecidedCount(), levels);
    result.report["levelsAsked"] = levels;
    result.report["levelsPlayed"] = played;
    if (played < levels) {
        // Fewer levels than asked is never silent: the log, the report and the exit code say so.
        const std::string why = _over ? _endReason : "the run is still going";
        if (!_shortLogged) {
            _shortLogged = true;
            const std::string line = engine::Cat("Autoplay: ", played, " of ", levels, " levels played: ", why);
            if (_endIsFault) engine::Log::Error(line);
            else engine::Log::Warning(line);
        }
        result.report["stoppedShort"] = why;
        result.exitCode = kExitLevelsUnplayed;
    }
    const Autopilot::Activity& a = _pilot->GetActivity();
    result.report["pilot"] = {{"storeVisits", a.storeVisits},
                              {"coinDraws", a.coinDraws},
                              {"adDrawRequests", a.adDrawRequests},
                              {"propAdRequests", a.propAdRequests},
                              {"reviveOffers", a.reviveOffers},
                              {"reviveAdRequests", a.reviveAdRequests},
                              {"revivesDeclined", a.revivesDeclined},
                              {"revivesLeftToTimeOut", a.revivesLeftToTimeOut},
                              {"trebleAdRequests", a.trebleAdRequests},
                              {"adsClosedEarly", a.adsClosedEarly},
                              {"continues", a.continues}};
    return result;
}
