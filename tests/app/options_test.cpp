// The command line: what each option sets, and the clear refusal of what it cannot take.
#include <gtest/gtest.h>

#include "app/Options.h"

namespace {

// Each call starts from an empty message, so nothing lingers from an earlier parse. The caller's
// string is overwritten even when parsing succeeds.
std::optional<AppOptions> Parse(std::vector<std::string> args, std::string* error = nullptr) {
    std::string e;
    auto o = ParseOptions(args, e);
    if (error) *error = e;
    return o;
}

TEST(Options, WindowFullscreenAndScreenshot) {
    const auto defaults = Parse({});
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->windowWidth, 540);
    EXPECT_EQ(defaults->windowHeight, 960);
    EXPECT_FALSE(defaults->fullscreen);
    EXPECT_TRUE(defaults->screenshotPath.empty());

    const auto o = Parse({"--window", "720x1280", "--fullscreen", "--screenshot", "race.png", "--frames", "10"});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->windowWidth, 720);
    EXPECT_EQ(o->windowHeight, 1280);
    EXPECT_TRUE(o->fullscreen);
    EXPECT_EQ(o->screenshotPath, "race.png");
    EXPECT_EQ(o->frames, 10);
}

TEST(Options, RefusesWhatItCannotTakeAndSaysWhich) {
    // Each entry starts with the option at fault, because the loop looks for args[0] in the
    // message. Among the sizes, 10x10 and 99999x960 are well formed and refused for their values,
    // while 540X960 fails on its capital X.
    const std::vector<std::vector<std::string>> bad = {
        {"--window"}, {"--window", "540"}, {"--window", "540x"}, {"--window", "x960"}, {"--window", "-540x960"},
        {"--window", "540x960x2"}, {"--window", "10x10"}, {"--window", "99999x960"}, {"--window", "540X960"},
        {"--screenshot"}, {"--screenshot", ""}, {"--frames", "-1"}, {"--levels", "0"}, {"--ad-fail-rate", "2"},
        {"--seconds", "nan"}, {"--bogus"},
    };
    for (const auto& args : bad) {
        std::string error;
        EXPECT_FALSE(Parse(args, &error)) << args[0];
        EXPECT_NE(error.find(args[0]), std::string::npos) << "the error names the option: " << error;
    }
}

TEST(Options, SaysWhatEachOptionTakes) {
    // Messages are compared whole, so a change of wording has to be made here too. A stray word
    // such as race.png is reported as an unknown option, and a bad value is refused even when a
    // later repeat is good: --frames -1 --frames 2 still fails on -1.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--frames"}, "--frames needs a number of frames"},
        {{"--frames", "ten"}, "--frames needs a whole number of 0 or more, not \"ten\""},
        {{"--seed", "-1"}, "--seed needs a whole number of 0 or more, not \"-1\""},
        {{"--data-dir", ""}, "--data-dir needs a folder"},
        {{"--report"}, "--report needs a file"},
        {{"--bogus"}, "unknown option \"--bogus\""},
        {{"--frames", "5", "race.png"}, "unknown option \"race.png\""},
        {{"--headless=1"}, "unknown option \"--headless=1\""},
        {{"--frames", "-1", "--frames", "2"}, "--frames needs a whole number of 0 or more, not \"-1\""},
    };
    for (const auto& [args, message] : cases) {
        std::string error;
        EXPECT_FALSE(Parse(args, &error)) << message;
        EXPECT_EQ(error, message);
    }
}

// A seed typed twice must replay the same run: numbers are plain decimals, never octal or hex,
// and a repeated option keeps its last value.
TEST(Options, ReadsNumbersAsTypedAndKeepsTheLastOfARepeat) {
    // Read as octal, 010 would be 8 and 020 would be 16, so the expected 10 and 20 tell the two
    // readings apart.
    const auto o = Parse({"--seed", "010", "--frames", "1", "--frames", "020", "--levels", "3", "-h"});
    ASSERT_TRUE(o);
    EXPECT_EQ(o->seed, 10u);
    EXPECT_EQ(o->frames, 20);
    EXPECT_EQ(o->levels, 3);
    EXPECT_TRUE(o->help);
    // A parser that stopped at the first odd character would take 0x10 as 0 and 1e3 as 1, so these
    // texts must be refused whole.
    for (const char* text : {"0x10", "1e3", " 5", "5 "}) {
        std::string error;
        EXPECT_FALSE(Parse({"--seed", text}, &error)) << text;
    }
}

TEST(Options, HelpNamesEveryOptionWithWhatItMeans) {
    const std::string help = UsageText();
    for (const char* option : {"--headless", "--window WxH", "--fullscreen", "--screenshot FILE", "--frames N", "--seconds S",
                               "--data-dir DIR", "--assets DIR", "--seed N", "--autoplay", "--levels N", "--report FILE",
                               "--ad-fail-rate R", "--help"}) {
        const auto at = help.find(option);
        ASSERT_NE(at, std::string::npos) << option << " is missing from:\n" << help;
        const auto lineEnd = help.find('\n', at);
        // At least five more characters must follow the option on its line: --help has 6, so the
        // line from there on must be 11 or longer.
        EXPECT_GT(lineEnd - at, std::string(option).size() + 4) << option << " has no meaning beside it";
    }
}

} // namespace
