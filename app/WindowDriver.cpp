/*
 * Runs a session against a real window, pumping events, stepping, drawing and swapping until the
 * session is over. Events are handled inside the callback given to session.Frame, so they count
 * toward the step that follows. FrameTimes measures the gaps between swaps, and AttachedSystem
 * ties the renderer to the world. The inner block matters: what is built on the window and the
 * session is destroyed at its end, while the window is still open.
 */
#include "app/WindowDriver.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/audio/MixerAudioBackend.h"
#include "engine/base/Log.h"
#include "engine/input/Input.h"
#include "engine/input/SdlInput.h"
#include "engine/platform/NativeBridge.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "engine/scene/World.h"
#include "engine/ui/Toast.h"

namespace {

using Clock = std::chrono::steady_clock;

// Wall time between presented frames, for the report.
class FrameTimes {
public:
    // The first call has nothing to measure from, so n frames give n - 1 intervals. Paused loop
    // turns do not come here, so a pause becomes part of one long interval.
    void Presented() {
        const auto now = Clock::now();
        if (_last) _ms.push_back(std::chrono::duration<double, std::milli>(now - *_last).count());
        _last = now;
        ++_frames;
    }
    nlohmann::ordered_json ToJson() const {
        return {{"frames", _frames}, {"medianFrameMs", Quantile(0.5)}, {"p99FrameMs", Quantile(0.99)}};
    }

private:
    // Picks the nearest rank, the added 0.5 rounding the index: of 4 intervals the median is index
    // 2, of 101 the 99th percentile is index 99. The empty case must return first, as size() - 1
    // would wrap. Sorting works on a copy, so _ms keeps its order.
    double Quantile(double q) const {
        if (_ms.empty()) return 0;
        std::vector<double> sorted = _ms;
        const auto at = sorted.begin() + std::ptrdiff_t(q * double(sorted.size() - 1) + 0.5);
        std::nth_element(sorted.begin(), at, sorted.end());
        return *at;
    }
    std::optional<Clock::time_point> _last;
    std::vector<double> _ms;
    long long _frames = 0;
};

// The renderer draws while it is one of the world's systems; it leaves before either goes.
class AttachedSystem {
public:
    AttachedSystem(engine::World& world, engine::WorldSystem& system) : _world(world), _system(system) {
        _world.AddSystem(&_system);
    }
    ~AttachedSystem() { _world.RemoveSystem(&_system); }
    // A copy would remove the same system a second time.
    AttachedSystem(const AttachedSystem&) = delete;
    AttachedSystem& operator=(const AttachedSystem&) = delete;

private:
    engine::World& _world;
    engine::WorldSystem& _system;
};

} // namespace

std::optional<RunResult> RunWindowed(const SessionSettings& settings, const WindowRunOptions& options,
                                     const std::atomic<bool>* stop, std::string& error) {
    // Opened first, so that a failure returns before a session has changed any of the process's
    // shared state.
    auto window = engine::Window::Open({.width = options.width, .height = options.height, .fullscreen = options.fullscreen},
                                       &error);
    if (!window) return std::nullopt;
    engine::Log::Info("Drawing with " + engine::Renderer::Description());

    // Gamepads come and go as devices: the input opens them, the native side rumbles them.
    const bool gamepads = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    // Not fatal: the run goes on without them, and the flag keeps the quit at the end matched to a
    // successful init.
    if (!gamepads) engine::Log::Warning(std::string("No gamepads in this run: ") + SDL_GetError());

    RunResult result;
    FrameTimes times;
    {
        SessionSettings withSound = settings; // a window run is heard; a headless one stays silent
        withSound.soundDevice = [] { return std::make_unique<engine::MixerAudioBackend>(); };
        // Declared before the bridge, renderer and input because they are destroyed in reverse
        // order: the callbacks below hold references to the session, and `drawing` must detach
        // while the world and the renderer both exist.
        GameSession session(withSound);
        engine::DesktopBridge desktop([&](const std::string& text) { engine::Toast::Show(session.World(), text); });
        engine::BridgeInUse bridgeInUse(desktop);
        engine::Renderer renderer;
        AttachedSystem drawing(session.World(), renderer);
        engine::SdlInput input({.tapPoint = [&] { return session.Systems().ui.DefaultButtonPoint(); }});
        // The screen is measured in drawable pixels, while SDL reports the mouse in window points,
        // so the input gets both sizes. On a high-density display they differ, for example 540x960
        // points and 1080x1920 pixels.
        const auto fitToWindow = [&] {
            engine::Screen::SetSize(window->DrawableWidth(), window->DrawableHeight());
            input.SetWindowSize(engine::Vec2(float(window->Width()), float(window->Height())),
                                engine::Vec2(float(window->DrawableWidth()), float(window->DrawableHeight())));
        };
        fitToWindow(); // the session starts with the default screen size
        const auto onEvent = [&](const SDL_Event& e) {
            // The repeat check keeps a held F11 from switching back and forth.
            if (e.type == SDL_KEYDOWN && e.key.keysym.scancode == SDL_SCANCODE_F11 && !e.key.repeat) {
                window->ToggleFullscreen();
                return;
            }
            input.Handle(e);
        };
        // A pilot plays on whatever the window's focus: the same seed gives the same pictures.
        const bool pausable = !settings.autoplay;
        auto frameStart = Clock::now();
        while (!session.Over()) {
            if (stop && stop->load()) session.Stop("the run was stopped by a signal");
            if (window->CloseRequested()) session.Stop("the window was closed");
            if (session.Over()) break;
            const auto now = Clock::now();
            const double wall = std::chrono::duration<double>(now - frameStart).count();
            // Moved on before the pause test, so the first frame after a pause is charged one loop
            // turn and not the whole pause.
            frameStart = now;
            if (pausable && (window->IsPaused() || input.Pause().Paused())) {
                // Game time stands still; the window keeps answering until the player is back.
                window->PumpEvents(onEvent);
                input.Update(0);
                // Nothing is swapped while paused, so without this wait the loop would spin at
                // full speed.
                SDL_Delay(16);
                continue;
            }
            // The two times can differ: a fixed-step session advances 1/60 s while the input is
            // told the wall time that really passed.
            session.Frame(session.StepFor(wall), [&] {
                window->PumpEvents(onEvent);
                if (window->TakeResized()) fitToWindow();
                input.Update(float(wall));
            });
            // The ending frame is left to the draw after the loop, which also gives a picture when
            // the session was over before its first frame.
            if (session.Over()) break;
            session.World().Draw();
            window->Swap();
            times.Presented();
        }
        // The last frame is drawn once more, so the picture shows the moment the run ended.
        session.World().Draw();
        // Saved between Draw and Swap, since a swap leaves the back buffer's contents undefined.
        if (!options.screenshotPath.empty() && !renderer.SaveScreenshot(options.screenshotPath)) result.exitCode = 1;
        window->Swap();
        times.Presented();
        const int exitCode = result.exitCode;
        result = session.Finish();
        // Finish has replaced the whole result, so a failed screenshot's code is put back, but
        // only over a 0: an exit code of 3 from the session stays.
        if (exitCode != 0 && result.exitCode == 0) result.exitCode = exitCode;
        result.report["render"] = times.ToJson();
    }
    if (gamepads) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    return result;
}
