// The command line: what each option sets, and the clear refusal of what it cannot take.
#include <gtest/gtest.h>

#include "app/Options.h"

namespace {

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

} // namespace
