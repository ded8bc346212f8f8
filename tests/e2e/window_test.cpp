// The binary in a window, as a player starts it: under SDL's offscreen driver it draws with
// the software GL, so no display is needed; without any display it says so and stops.
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/Files.h"
#include "support/TempDir.h"

namespace {

using testsupport::ExitCodeOf;
using testsupport::ReadBytes;

// Width and height from a PNG's header; zeros when it is not one.
std::pair<int, int> PngSize(const std::string& bytes) {
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
    auto be32 = [&](std::size_t at) {
        return int((unsigned char)bytes[at]) << 24 | int((unsigned char)bytes[at + 1]) << 16 |
               int((unsigned char)bytes[at + 2]) << 8 | int((unsigned char)bytes[at + 3]);
    };
    return {be32(16), be32(20)};
}

TEST(Window, AnAutoplayedRunDrawsTheSamePictureForTheSameSeedAndReportsItsFrames) {
    testsupport::TempDir dir;
    std::string pictures[2];
    for (int i = 0; i < 2; ++i) {
        const std::string name = "run" + std::to_string(i);
        const std::string command = "SDL_VIDEODRIVER=offscreen " + std::string(PAVERUN_BINARY) +
                                    " --autoplay --seed 4 --frames 90 --data-dir " + dir.File(name) + " --screenshot " +
                                    dir.File(name + ".png") + " --report " + dir.File(name + ".json") + " 2>" +
                                    dir.File(name + ".err");
        // A run bounded before its level is decided exits 3; any picture is still written.
        EXPECT_EQ(ExitCodeOf(command), 3) << command << "\n" << ReadBytes(dir.File(name + ".err"));
        pictures[i] = ReadBytes(dir.File(name + ".png"));
        EXPECT_EQ(PngSize(pictures[i]), std::make_pair(540, 960));
        std::ifstream in(dir.File(name + ".json"));
        const auto report = nlohmann::json::parse(in, nullptr, false);
        ASSERT_FALSE(report.is_discarded());
        EXPECT_EQ(report["frames"], 90);
        EXPECT_EQ(report["render"]["frames"], 90) << "every simulated frame is drawn and shown once";
        EXPECT_GT(report["render"]["medianFrameMs"].get<double>(), 0);
    }
    EXPECT_TRUE(pictures[0] == pictures[1]) << "the same seed draws the same picture";
}

TEST(Window, WithoutADisplayItSaysSoInOneLineAndSuggestsHeadless) {
    testsupport::TempDir dir;
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 " + std::string(PAVERUN_BINARY) +
                                " --frames 5 --data-dir " + dir.File("d") + " 2>" + dir.File("err");
    EXPECT_EQ(ExitCodeOf(command), 1);
    const std::string err = ReadBytes(dir.File("err"));
    EXPECT_NE(err.find("[E] Cannot open a window: "), std::string::npos) << err;
    EXPECT_NE(err.find("--headless"), std::string::npos) << err;
}

TEST(Window, AScreenshotNeedsAWindow) {
    testsupport::TempDir dir;
    EXPECT_EQ(ExitCodeOf(std::string(PAVERUN_BINARY) + " --headless --screenshot " + dir.File("x.png") + " 2>/dev/null"), 2);
}

} // namespace
