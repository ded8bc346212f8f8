#include "app/Options.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <set>

namespace {

// Numbers are read here as plain decimals, not by CLI11's own conversions, which take C's hex and
// octal prefixes ("010" would be 8) and let "-1" wrap into an unsigned: a seed typed on the command
// line always means the same run.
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

// Reads an option's value into its field, or returns what the option wanted instead.
using Reader = std::function<std::optional<std::string>(const std::string& value)>;

std::string NotThat(const std::string& wanted, const std::string& value) { return wanted + ", not \"" + value + "\""; }

// A number from `low` to `high`; NaN is never within them.
template <class T, class Field>
Reader NumberInto(Field& field, T low, T high, std::string wanted) {
    return [&field, low, high, wanted](const std::string& value) -> std::optional<std::string> {
        T n{};
        if (!ParseNumber(value, n) || !(n >= low && n <= high)) return NotThat(wanted, value);
        field = n;
        return std::nullopt;
    };
}

// A file or folder: anything but nothing.
Reader PathInto(std::string& field, std::string wanted) {
    return [&field, wanted](const std::string& value) -> std::optional<std::string> {
        if (value.empty()) return wanted;
        field = value;
        return std::nullopt;
    };
}

// --help reads usage first, then what the game is, then the options.
class HelpLayout : public CLI::Formatter {
public:
    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
        return make_usage(app, name) + "\n" + app->get_description() + "\n" + make_groups(app, mode);
    }
};

// The one table of the command line: each option once, with what it takes and what it means.
// Parsing, the checks of values and --help all come from it. Values are read in the order given,
// as each option is met, so the first bad one is the one refused and a repeated option's last
// value holds.
class CommandLine {
public:
    explicit CommandLine(AppOptions& o) : app_("Race across the islands, paving your own bridges with the bricks you carry.", "paverun") {
        app_.set_help_flag();  // --help is an option like the others: main prints the text
        app_.allow_extras();   // what is not an option is refused by name, below
        auto layout = std::make_shared<HelpLayout>();
        layout->column_width(21);
        app_.formatter(layout);

        Flag("--headless", o.headless, "run without a window or sound, as fast as the machine goes");
        Value("--window", "WxH", "a size such as 540x960", "the window's size in points (default 540x960, portrait)",
              [&o](const std::string& value) -> std::optional<std::string> {
                  if (ParseSize(value, o.windowWidth, o.windowHeight)) return std::nullopt;
                  return NotThat("a size WxH with sides from 64 to 16384, such as 540x960", value);
              });
        Flag("--fullscreen", o.fullscreen, "start in fullscreen (F11 toggles it)");
        Value("--screenshot", "FILE", "a PNG file",
              "write the last frame drawn as a PNG at exit (with --frames or\n"
              "--seconds: that moment); needs a window",
              PathInto(o.screenshotPath, "a file"));
        Value("--frames", "N", "a number of frames", "stop after N frames",
              NumberInto<long long>(o.frames, 0, std::numeric_limits<long long>::max(), "a whole number of 0 or more"));
        Value("--seconds", "S", "a number of seconds", "stop after S seconds of game time",
              NumberInto<double>(o.seconds, 0, std::numeric_limits<double>::infinity(), "a number of 0 or more"));
        Value("--data-dir", "DIR", "a folder",
              "keep saves and logs in DIR (default $XDG_DATA_HOME/paverun,\n"
              "else ~/.local/share/paverun)",
              PathInto(o.dataDir, "a folder"));
        Value("--assets", "DIR", "a folder",
              "read the game's assets from DIR (default: the assets folder of\n"
              "the installation)",
              PathInto(o.assetsDir, "a folder"));
        Value("--seed", "N", "a number", "seed the random source, to replay a run exactly",
              NumberInto<std::uint64_t>(o.seed, 0, std::numeric_limits<std::uint64_t>::max(), "a whole number of 0 or more"));
        Flag("--autoplay", o.autoplay,
             "let the pilot play: it taps to start and steers the racer by\n"
             "dragging, as a finger would; the run ends when the level's race\n"
             "is decided (a level not decided within 600 s of game time ends it)");
        Value("--levels", "N", "a number of levels",
              "with --autoplay: play N levels in a row (default 1); a run that\n"
              "ends before it played them says why and exits with code 3",
              NumberInto<int>(o.levels, 1, std::numeric_limits<int>::max(), "a whole number of 1 or more"));
        Value("--report", "FILE", "a file", "write a JSON summary of the run to FILE at exit", PathInto(o.reportPath, "a file"));
        Value("--ad-fail-rate", "R", "a rate from 0 to 1",
              "make this share (0 to 1, default 0) of the house ads' loads\n"
              "fail, to try the game's handling of missing ads",
              NumberInto<double>(o.adFailRate, 0.0, 1.0, "a number from 0 to 1"));
        Flag("-h,--help", o.help, "show this text");
    }

    // Reads argv[1..] into the options; on a bad one returns why, naming it.
    std::optional<std::string> Parse(const std::vector<std::string>& args) {
        std::vector<std::string> reversed(args.rbegin(), args.rend());  // the order CLI11 consumes
        try {
            app_.parse(reversed);
        } catch (const CLI::ArgumentMismatch& e) {
            // A value option came last, with nothing after it; CLI11 names the option first.
            const std::string what = e.what();
            for (const auto& [name, takes] : takes_)
                if (what.rfind(name + ":", 0) == 0) return name + " needs " + takes;
            // A flag given a value ("--headless=1") is no option the game knows.
            for (const std::string& arg : args)
                if (const auto eq = arg.find('='); eq != std::string::npos && flags_.count(arg.substr(0, eq)))
                    return "unknown option \"" + arg + "\"";
            return what;
        } catch (const CLI::ParseError& e) {
            return e.what();  // a refused value, worded by its reader
        }
        if (const auto extras = app_.remaining(); !extras.empty()) return "unknown option \"" + extras.front() + "\"";
        return std::nullopt;
    }

    std::string Help() const { return app_.help(); }

private:
    void Flag(const std::string& names, bool& field, const std::string& help) {
        CLI::Option* flag = app_.add_flag(names, field, help)->disable_flag_override();
        for (const std::string& name : flag->get_lnames()) flags_.insert("--" + name);
    }

    // An option taking one value, named `valueName` in --help; `takes` says what it takes when
    // nothing follows it.
    void Value(const std::string& name, const std::string& valueName, std::string takes, const std::string& help, Reader read) {
        app_.add_option_function<std::string>(
                name,
                [name, read = std::move(read)](const std::string& value) {
                    if (auto wanted = read(value)) throw CLI::ValidationError(name + " needs " + *wanted);
                },
                help)
            ->type_name(valueName)
            ->trigger_on_parse();
        takes_[name] = std::move(takes);
    }

    CLI::App app_;
    std::map<std::string, std::string> takes_;  // value option -> what it takes
    std::set<std::string> flags_;
};

} // namespace

std::optional<AppOptions> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    AppOptions o;
    if (auto problem = CommandLine(o).Parse(args)) {
        error = *problem;
        return std::nullopt;
    }
    return o;
}

std::string UsageText() {
    AppOptions unused;
    return CommandLine(unused).Help();
}
