#include "app/GameRunner.h"

#include <algorithm>
#include <chrono>
#include <memory>

#include "engine/EngineComponents.h"
#include "engine/ads/HouseAdNetwork.h"
#include "engine/base/AssetReader.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/base/Text.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefsStore.h"
#include "engine/scene/World.h"
#include "game/GameComponents.h"
#include "game/pilot/Autopilot.h"
#include "game/pilot/RaceReport.h"

namespace {
constexpr float kFixedStep = 1.0f / 60.0f;
}

RunResult RunGame(const RunSettings& s) {
    RunResult result;
    engine::AssetReader::Shared().SetRoot(s.assetsDir);
    engine::Random::Shared().Seed(s.seed);
    engine::Log::Info(engine::Cat("Random seed: ", s.seed));
    engine::PrefsStore::Shared().Open(s.dataDir);

    engine::ComponentRegistry& registry = engine::ComponentRegistry::Shared();
    if (!registry.Find("StartScene")) {
        engine::RegisterEngineComponents(registry);
        RegisterGameComponents(registry);
    }
    // The run's ads come from a house network on the run's seed; it outlives the world.
    engine::HouseAdNetwork ads({.failRate = s.adFailRate, .seed = s.seed});
    engine::AdNetwork::SetCurrent(&ads);
    {
        engine::World world(engine::AssetReader::Shared(), registry);
        engine::EngineSystems systems(world);
        AttachGameRules(world);
        if (!world.LoadScene(s.firstScene)) {
            engine::Log::Error("The scene \"" + s.firstScene + "\" cannot be loaded; stopping");
            result.exitCode = 1;
        } else {
            std::unique_ptr<Autopilot> pilot;
            if (s.autoplay) pilot = std::make_unique<Autopilot>(s.seed);
            RaceReport report;
            using Clock = std::chrono::steady_clock;
            const auto wallStart = Clock::now();
            double endAt = -1;
            std::size_t levelsSeen = 0;
            double levelStartedAt = 0; // the boot counts toward the first level
            std::string shortBecause;  // why an autoplayed run ends before its levels are played
            bool shortIsFault = false;
            while (true) {
                if (s.stop && s.stop->load()) {
                    shortBecause = "the run was stopped by a signal";
                    break;
                }
                if (s.frames && world.Clock().frameCount >= *s.frames) {
                    shortBecause = engine::Cat("the bound of ", *s.frames, " frames was reached");
                    break;
                }
                if (s.seconds && world.Clock().time >= *s.seconds) {
                    shortBecause = engine::Cat("the bound of ", *s.seconds, " s of game time was reached");
                    break;
                }
                if (pilot && world.Clock().time - levelStartedAt >= s.autoplayBoundSeconds) {
                    shortBecause = report.HasLevel() ? engine::Cat(report.CurrentLevelText(), " was not decided within ",
                                                                   s.autoplayBoundSeconds, " s of game time")
                                                     : engine::Cat("no race began within ", s.autoplayBoundSeconds,
                                                                   " s of game time");
                    shortIsFault = true;
                    break;
                }
                const auto frameStart = Clock::now();
                engine::Input::BeginFrame();
                if (pilot) {
                    pilot->SetMayContinue(report.LevelDecided() && report.DecidedCount() < s.levels);
                    pilot->Drive(world);
                }
                world.Step(kFixedStep);
                if (s.onFrame) s.onFrame(std::chrono::duration<double, std::micro>(Clock::now() - frameStart).count());
                report.Observe(world);
                if (report.LevelCount() != levelsSeen) {
                    // Each level has the whole bound from the moment its race controller is there.
                    levelsSeen = report.LevelCount();
                    levelStartedAt = world.Clock().time;
                }
                if (pilot && report.DecidedCount() >= s.levels) {
                    // Let the results screen open fully (its first frame reports the level).
                    if (endAt < 0) endAt = world.Clock().time + 1.0;
                    else if (world.Clock().time >= endAt) break;
                }
            }
            result.wallSeconds = std::chrono::duration<double>(Clock::now() - wallStart).count();
            result.frames = world.Clock().frameCount;
            result.gameSeconds = world.Clock().time;
            result.report = report.ToJson(s.seed, result.frames, result.gameSeconds, result.wallSeconds);
            if (pilot) {
                const int played = std::min(report.DecidedCount(), s.levels);
                result.report["levelsAsked"] = s.levels;
                result.report["levelsPlayed"] = played;
                if (played < s.levels) {
                    // Fewer levels than asked is never silent: the log, the report and the exit code say so.
                    const std::string line =
                        engine::Cat("Autoplay: ", played, " of ", s.levels, " levels played: ", shortBecause);
                    if (shortIsFault) engine::Log::Error(line);
                    else engine::Log::Warning(line);
                    result.report["stoppedShort"] = shortBecause;
                    if (result.exitCode == 0) result.exitCode = kExitLevelsUnplayed;
                }
                const Autopilot::Activity& a = pilot->GetActivity();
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
            }
        }
    }
    engine::AdNetwork::SetCurrent(nullptr);
    engine::AdEventQueue::Shared().Clear(); // nothing of this run reaches the next one
    engine::PrefsStore::Shared().Close();
    return result;
}
