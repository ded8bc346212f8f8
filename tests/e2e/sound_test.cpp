// The binary heard, as a player starts it: under SDL's disk audio driver a window run's
// mixed sound goes to a file, which must hold more than silence; a headless run opens no
// sound device at all.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

#include "support/Files.h"
#include "support/TempDir.h"

namespace {

using testsupport::ExitCodeOf;
using testsupport::ReadBytes;

// The largest magnitude among 16-bit samples.
int Peak(const std::string& raw) {
    int peak = 0;
    for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
        const auto sample = std::int16_t(std::uint16_t(std::uint8_t(raw[i])) | std::uint16_t(std::uint8_t(raw[i + 1])) << 8);
        peak = std::max(peak, std::abs(int(sample)));
    }
    return peak;
}

std::string DiskAudio(const std::string& file) {
    return "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + file + " ";
}

TEST(Sound, AnAutoplayedWindowRunRecordsTheRacesEffects) {
    testsupport::TempDir dir;
    const std::string command = "SDL_VIDEODRIVER=offscreen " + DiskAudio(dir.File("out.raw")) + PAVERUN_BINARY +
                                " --autoplay --seed 5 --seconds 6 --data-dir " + dir.File("d") + " 2>" + dir.File("err");
    // A run bounded before its level is decided exits 3.
    EXPECT_EQ(ExitCodeOf(command), 3) << command << "\n" << ReadBytes(dir.File("err"));
    const std::string err = ReadBytes(dir.File("err"));
    EXPECT_EQ(err.find("No sound device"), std::string::npos) << err;
    const std::string raw = ReadBytes(dir.File("out.raw"));
    ASSERT_FALSE(raw.empty());
    EXPECT_GT(Peak(raw), 3000) << "the bricks picked up in the first seconds are heard";
}

TEST(Sound, AHeadlessRunIsSilentAndSaysSo) {
    testsupport::TempDir dir;
    const std::string command = DiskAudio(dir.File("out.raw")) + PAVERUN_BINARY + " --headless --frames 3 --data-dir " +
                                dir.File("d") + " 2>" + dir.File("err");
    EXPECT_EQ(ExitCodeOf(command), 0) << command;
    EXPECT_NE(ReadBytes(dir.File("err")).find("[I] No sound device (none in this run): the game runs silent"),
              std::string::npos);
    EXPECT_TRUE(ReadBytes(dir.File("out.raw")).empty()) << "no device was opened";
}

} // namespace
