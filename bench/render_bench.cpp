// Drawing the game at 540 x 960 in an offscreen window: frames per second (simulation,
// drawing and presenting together) and the CPU cost of one frame's drawing, for scene "1"
// with level 1's 4 racers and with a full grid of 16 racers (level 25), at the start grid
// and mid-race with bricks stacked and bridges laid, the autopilot playing; then the heaviest
// screen, the store open over level 1 (its tiles, tabs and buttons over the world). Run it
// with SDL_VIDEODRIVER=offscreen where there is no display.
//   bench_render [--shadow N] [--screenshot PREFIX] [assets folder]
// --screenshot writes PREFIX.level<N>.grid.png, a picture every 5 s of the race and
// PREFIX.store.png.
#include <SDL.h>

#include <GLES3/gl3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "engine/base/DataFolder.h"
#include "engine/base/Log.h"
#include "engine/input/Input.h"
#include "engine/platform/Window.h"
#include "engine/prefs/PrefsStore.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "game/pilot/Autopilot.h"
#include "game/screens/UIMgr.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
    double fps = 0, medianDrawMs = 0, p99DrawMs = 0;
    int draws = 0;
    long long triangles = 0;
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// One frame of the session, the bench's own pilot playing.
void Frame(GameSession& s, Autopilot* pilot) {
    s.Frame(GameSession::kFixedStep, [&] {
        if (pilot) pilot->Drive(s.World());
    });
}

Figures Measure(GameSession& s, engine::Window& window, engine::Renderer& renderer, Autopilot* pilot, int frames) {
    std::vector<double> drawMs;
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i) {
        Frame(s, pilot);
        const auto t0 = Clock::now();
        renderer.Draw(s.World().ActiveScene(), float(s.World().Clock().time));
        drawMs.push_back(Ms(Clock::now() - t0));
        window.Swap();
        glFinish(); // the frame is really done, as a display would need it
    }
    Figures f;
    f.fps = frames / (Ms(Clock::now() - start) / 1000.0);
    std::sort(drawMs.begin(), drawMs.end());
    f.medianDrawMs = drawMs[drawMs.size() / 2];
    f.p99DrawMs = drawMs[std::min(drawMs.size() - 1, drawMs.size() * 99 / 100)];
    f.draws = renderer.LastStats().draws;
    f.triangles = renderer.LastStats().triangles;
    return f;
}

void Print(const char* what, const Figures& f) {
    std::printf("%-34s %6.1f fps   draw CPU median %5.2f ms  p99 %5.2f ms   %4d draws %7lld triangles\n", what,
                f.fps, f.medianDrawMs, f.p99DrawMs, f.draws, f.triangles);
}

// Presses the store button of the start screen as a finger would; false when it is not there.
bool OpenStore(GameSession& s) {
    engine::GameObject* button = s.World().ActiveScene().FindObject("Canvas/StartUI/SideBar/StoreBtn");
    auto* rect = button ? button->GetComponent<engine::RectTransform>() : nullptr;
    const auto at = rect ? s.Systems().ui.ScreenPointOf(*rect) : std::nullopt;
    if (!at) return false;
    for (bool down : {true, false})
        s.Frame(GameSession::kFixedStep, [&] { engine::Input::SetPointer(*at, down); });
    for (int i = 0; i < 90; ++i) Frame(s, nullptr); // its opening animation
    const UIMgr* ui = UIMgr::Instance.Get();
    return ui && ui->HasUI("StoreUI");
}

} // namespace

int main(int argc, char** argv) {
    std::string assets = PAVERUN_SOURCE_ASSETS, screenshot;
    int shadow = -1;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--shadow") && i + 1 < argc) shadow = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--screenshot") && i + 1 < argc) screenshot = argv[++i];
        else assets = argv[i];
    }
    engine::Log::SetStderrEnabled(false);
    std::string error;
    engine::WindowOptions options;
    options.vsync = false;
    auto window = engine::Window::Open(options, &error);
    if (!window) {
        std::fprintf(stderr, "bench_render: %s (try SDL_VIDEODRIVER=offscreen)\n", error.c_str());
        return 1;
    }
    engine::Screen::SetSize(window->DrawableWidth(), window->DrawableHeight());
    std::printf("%s, %d x %d\n", engine::Renderer::Description().c_str(), engine::Screen::Width(),
                engine::Screen::Height());

    const auto data = std::filesystem::temp_directory_path() / "paverun-bench-render";
    std::filesystem::remove_all(data);
    // Level 1 races 4 racers on scene "1"; by level 25 its grid of 16 is full.
    for (int levelId : {1, 25}) {
        std::filesystem::remove_all(data);
        engine::Renderer renderer;
        if (shadow >= 0) renderer.settings.shadowMapSize = shadow;
        engine::EnsureDataFolder(data.string());
        GameSession s({.assetsDir = assets, .dataDir = data.string(), .seed = 4, .firstScene = ""});
        engine::Screen::SetSize(window->DrawableWidth(), window->DrawableHeight()); // the session starts afresh
        engine::PrefsStore::Shared().SetInt("LevelId", levelId);
        if (!s.World().LoadScene("1")) return 1;
        const std::string level = "scene 1, level " + std::to_string(levelId);
        const std::string shots = screenshot.empty() ? "" : screenshot + ".level" + std::to_string(levelId);
        Autopilot pilot(4);
        for (int i = 0; i < 150; ++i) Frame(s, &pilot); // the tap, the grid filled
        Print((level + ", start grid").c_str(), Measure(s, *window, renderer, &pilot, 120));
        if (!shots.empty()) renderer.SaveScreenshot(shots + ".grid.png");
        // Into the race: stacks carried, bridges laid (pictures along the way when asked).
        for (int i = 1; i <= 60 * 20; ++i) {
            Frame(s, &pilot);
            if (!shots.empty() && i % 300 == 0) {
                renderer.Draw(s.World().ActiveScene(), float(s.World().Clock().time));
                renderer.SaveScreenshot(shots + "." + std::to_string(i / 60) + "s.png");
            }
        }
        Print((level + ", racing").c_str(), Measure(s, *window, renderer, &pilot, 300));
    }
    {
        // The store over level 1's start: the screen with the most widgets.
        std::filesystem::remove_all(data);
        engine::Renderer renderer;
        if (shadow >= 0) renderer.settings.shadowMapSize = shadow;
        engine::EnsureDataFolder(data.string());
        GameSession s({.assetsDir = assets, .dataDir = data.string(), .seed = 4, .firstScene = ""});
        engine::Screen::SetSize(window->DrawableWidth(), window->DrawableHeight());
        if (!s.World().LoadScene("1")) return 1;
        for (int i = 0; i < 30; ++i) Frame(s, nullptr);
        if (!OpenStore(s)) {
            std::fprintf(stderr, "bench_render: the store did not open\n");
            return 1;
        }
        Print("scene 1, level 1, store open", Measure(s, *window, renderer, nullptr, 300));
        if (!screenshot.empty()) renderer.SaveScreenshot(screenshot + ".store.png");
    }
    std::filesystem::remove_all(data);
    return 0;
}
