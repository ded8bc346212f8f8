#include "app/Options.h"

#include <charconv>

namespace {

template <class T>
bool ParseNumber(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}

// "540x960": both sides whole numbers from 64 to 16384.
bool ParseSize(const std::string& text, int& width, int& height) {
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    int w = 0, h = 0;
    if (!ParseNumber(text.substr(0, x), w) || !ParseNumber(text.substr(x + 1), h)) return false;
    if (w < 64 || h < 64 || w > 16384 || h > 16384) return false;
    width = w;
    height = h;
    return true;
}

} // namespace

std::optional<AppOptions> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    AppOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* what) -> const std::string* {
            if (i + 1 >= args.size()) {
                error = a + " needs " + what;
                return nullptr;
            }
            return &args[++i];
        };
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--frames") {
            const std::string* v = value("a number of frames");
            long long n = 0;
            if (!v) return std::nullopt;
            if (!ParseNumber(*v, n) || n < 0) {
                error = "--frames needs a whole number of 0 or more, not \"" + *v + "\"";
                return std::nullopt;
            }
            o.frames = n;
        } else if (a == "--seconds") {
            const std::string* v = value("a number of seconds");
            double s = 0;
            if (!v) return std::nullopt;
            if (!ParseNumber(*v, s) || !(s >= 0)) {
                error = "--seconds needs a number of 0 or more, not \"" + *v + "\"";
                return std::nullopt;
            }
            o.seconds = s;
        } else if (a == "--data-dir") {
            const std::string* v = value("a folder");
            if (!v) return std::nullopt;
            if (v->empty()) {
                error = "--data-dir needs a folder";
                return std::nullopt;
            }
            o.dataDir = *v;
        } else if (a == "--assets") {
            const std::string* v = value("a folder");
            if (!v) return std::nullopt;
            if (v->empty()) {
                error = "--assets needs a folder";
                return std::nullopt;
            }
            o.assetsDir = *v;
        } else if (a == "--levels") {
            const std::string* v = value("a number of levels");
            int n = 0;
            if (!v) return std::nullopt;
            if (!ParseNumber(*v, n) || n < 1) {
                error = "--levels needs a whole number of 1 or more, not \"" + *v + "\"";
                return std::nullopt;
            }
            o.levels = n;
        } else if (a == "--ad-fail-rate") {
            const std::string* v = value("a rate from 0 to 1");
            double r = 0;
            if (!v) return std::nullopt;
            if (!ParseNumber(*v, r) || !(r >= 0 && r <= 1)) {
                error = "--ad-fail-rate needs a number from 0 to 1, not \"" + *v + "\"";
                return std::nullopt;
            }
            o.adFailRate = r;
        } else if (a == "--window") {
            const std::string* v = value("a size such as 540x960");
            if (!v) return std::nullopt;
            if (!ParseSize(*v, o.windowWidth, o.windowHeight)) {
                error = "--window needs a size WxH with sides from 64 to 16384, such as 540x960, not \"" + *v + "\"";
                return std::nullopt;
            }
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--screenshot") {
            const std::string* v = value("a PNG file");
            if (!v) return std::nullopt;
            if (v->empty()) {
                error = "--screenshot needs a file";
                return std::nullopt;
            }
            o.screenshotPath = *v;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--report") {
            const std::string* v = value("a file");
            if (!v) return std::nullopt;
            if (v->empty()) {
                error = "--report needs a file";
                return std::nullopt;
            }
            o.reportPath = *v;
        } else if (a == "--seed") {
            const std::string* v = value("a number");
            std::uint64_t s = 0;
            if (!v) return std::nullopt;
            if (!ParseNumber(*v, s)) {
                error = "--seed needs a whole number of 0 or more, not \"" + *v + "\"";
                return std::nullopt;
            }
            o.seed = s;
        } else {
            error = "unknown option \"" + a + "\"";
            return std::nullopt;
        }
    }
    return o;
}

std::string UsageText() {
    return "Usage: paverun [options]\n"
           "\n"
           "Race across the islands, paving your own bridges with the bricks you carry.\n"
           "\n"
           "Options:\n"
           "  --headless         run without a window or sound, as fast as the machine goes\n"
           "  --window WxH       the window's size in points (default 540x960, portrait)\n"
           "  --fullscreen       start in fullscreen (F11 toggles it)\n"
           "  --screenshot FILE  write the last frame drawn as a PNG at exit (with --frames or\n"
           "                     --seconds: that moment); needs a window\n"
           "  --frames N         stop after N frames\n"
           "  --seconds S        stop after S seconds of game time\n"
           "  --data-dir DIR     keep saves and logs in DIR (default $XDG_DATA_HOME/paverun,\n"
           "                     else ~/.local/share/paverun)\n"
           "  --assets DIR       read the game's assets from DIR (default: the assets folder of\n"
           "                     the installation)\n"
           "  --seed N           seed the random source, to replay a run exactly\n"
           "  --autoplay         let the pilot play: it taps to start and steers the racer by\n"
           "                     dragging, as a finger would; the run ends when the level's race\n"
           "                     is decided (a level not decided within 600 s of game time ends it)\n"
           "  --levels N         with --autoplay: play N levels in a row (default 1); a run that\n"
           "                     ends before it played them says why and exits with code 3\n"
           "  --report FILE      write a JSON summary of the run to FILE at exit\n"
           "  --ad-fail-rate R   make this share (0 to 1, default 0) of the house ads' loads\n"
           "                     fail, to try the game's handling of missing ads\n"
           "  --help             show this text\n";
}
