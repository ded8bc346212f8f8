// Pictures of every skin, every brick style and every course, drawn offscreen by the game's
// renderer from the game's templates (run it with SDL_VIDEODRIVER=offscreen where there is
// no display):
//   gallery [--size N] [--only skins|bricks|courses] [--assets DIR] OUT_DIR
//       OUT_DIR/skin-<id>.png and brick-<id>.png (N x N, 256 by default, ids 0-23) and
//       course-<scene>.png (scenes 1-25, N*45/32 x N*15/8: 360 x 480 by default)
//   gallery --store SPRITES_DIR [--assets DIR]
//       the store tiles' pictures, SPRITES_DIR/store/skin-<id>.png and brick-<id>.png
//       (200 x 150 on a clear background); after changing a skin or a brick style run
//       gallery --store assets/ui/sprites
// Exit codes: 0 every picture written, 1 some could not be drawn or written, 2 bad usage.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/ScratchFolder.h"
#include "engine/platform/Window.h"
#include "engine/render/Renderer.h"
#include "game/core/GameConst.h"
#include "tools/Gallery.h"

namespace fs = std::filesystem;

namespace {

constexpr int kScenes = 25;
// The store's swatch rectangle on a tile (assets/ui/StoreUI.json), in pixels.
constexpr int kStoreWidth = 200, kStoreHeight = 150;

int Usage(const std::string& problem) {
    std::fprintf(stderr,
                 "[E] gallery: %s\n"
                 "usage: gallery [--size N] [--only skins|bricks|courses] [--assets DIR] OUT_DIR\n"
                 "       gallery --store SPRITES_DIR [--assets DIR]\n",
                 problem.c_str());
    return 2;
}

struct Run {
    Gallery& gallery;
    fs::path dir;
    int written = 0, failed = 0;

    void Save(const GalleryPicture& picture, const std::string& name) {
        const fs::path file = dir / name;
        if (picture.Empty()) {
            std::fprintf(stderr, "[E] gallery: %s: nothing could be drawn\n", file.c_str());
            ++failed;
        } else if (!engine::WritePng(file.string(), picture.width, picture.height, picture.rgba)) {
            ++failed; // WritePng said why
        } else {
            ++written;
        }
    }
    // Says which two pictures are closest, and warns of every pair that looks alike.
    void Compare(const std::vector<GalleryPicture>& pictures, const char* what) {
        double closest = 2;
        int a = 0, b = 0;
        for (int i = 0; i < int(pictures.size()); ++i)
            for (int j = i + 1; j < int(pictures.size()); ++j)
                if (const double d = VisibleDifference(pictures[i], pictures[j]); d < closest) closest = d, a = i, b = j;
        if (closest <= 1) std::printf("gallery: closest %s: %d and %d, %.1f%% of pixels differ\n", what, a, b, closest * 100);
        for (auto [x, y] : LookAlikes(pictures, kAlikeBelow))
            std::fprintf(stderr, "[W] gallery: %s %d and %d look alike\n", what, x, y);
    }
};

} // namespace

int main(int argc, char** argv) {
    std::string assets = PAVERUN_SOURCE_ASSETS, out, only;
    int size = 256;
    bool store = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--size" && hasValue) {
            char* end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            if (*end || n < 16 || n > 2048) return Usage("--size takes a whole number of pixels from 16 to 2048");
            size = int(n);
        } else if (a == "--only" && hasValue) {
            only = argv[++i];
            if (only != "skins" && only != "bricks" && only != "courses")
                return Usage("--only takes skins, bricks or courses, not \"" + only + "\"");
        } else if (a == "--assets" && hasValue) {
            assets = argv[++i];
        } else if (a == "--store") {
            store = true;
        } else if (a.starts_with("-") || !out.empty()) {
            return Usage("unknown or incomplete argument \"" + std::string(a) + "\"");
        } else {
            out = argv[i];
        }
    }
    if (out.empty()) return Usage(store ? "no sprites folder given" : "no output folder given");
    if (store && !only.empty()) return Usage("--store writes skins and bricks; it takes no --only");
    if (!fs::is_directory(fs::path(assets) / "character"))
        return Usage("--assets " + assets + " is not a game assets folder (no character/ in it)");
    const fs::path dir = store ? fs::path(out) / "store" : fs::path(out);
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) return Usage("cannot make the folder " + dir.string() + ": " + ec.message());

    std::string error;
    engine::WindowOptions options;
    options.width = 64, options.height = 64, options.vsync = false, options.resizable = false;
    options.title = "gallery";
    auto window = engine::Window::Open(options, &error);
    if (!window) {
        std::fprintf(stderr, "[E] gallery: %s (try SDL_VIDEODRIVER=offscreen)\n", error.c_str());
        return 1;
    }
    // Errors and warnings only: the game's own chatter stays out of a tool's output.
    engine::Log::SetStderrEnabled(false);
    engine::Log::AddSink([](engine::LogLevel level, std::string_view text) {
        if (level != engine::LogLevel::Info)
            std::fprintf(stderr, "[%c] %.*s\n", engine::Log::LevelLetter(level), int(text.size()), text.data());
    });
    const auto start = std::chrono::steady_clock::now();
    engine::ScratchFolder data("paverun-gallery-");
    Gallery gallery(assets, data.Path());
    Run run{gallery, dir};
    const Backdrop backdrop = store ? Backdrop::Clear : Backdrop::Studio;
    const int w = store ? kStoreWidth : size, h = store ? kStoreHeight : size;
    if (only.empty() || only == "skins") {
        std::vector<GalleryPicture> skins;
        for (int id = 0; id < GameConst::SkinTotalCount; ++id) {
            skins.push_back(gallery.Skin(id, w, h, backdrop));
            run.Save(skins.back(), "skin-" + std::to_string(id) + ".png");
        }
        run.Compare(skins, "skins");
    }
    if (only.empty() || only == "bricks") {
        std::vector<GalleryPicture> bricks;
        for (int id = 0; id < GameConst::BrickTotalCount; ++id) {
            bricks.push_back(gallery.Brick(id, w, h, backdrop));
            run.Save(bricks.back(), "brick-" + std::to_string(id) + ".png");
        }
        run.Compare(bricks, "brick styles");
    }
    if (!store && (only.empty() || only == "courses"))
        for (int scene = 1; scene <= kScenes; ++scene)
            run.Save(gallery.Course(scene, size * 45 / 32, size * 15 / 8), "course-" + std::to_string(scene) + ".png");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("gallery: %d pictures in %s, %.1f s\n", run.written, dir.c_str(), seconds);
    return run.failed ? 1 : 0;
}
