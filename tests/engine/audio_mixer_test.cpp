// The SDL2_mixer device under SDL's dummy audio driver: what the audio system plays is
// really mixed (counted in the mixer's post-mix hook), overlapping sounds take channels of
// their own, and a clip the mixer cannot decode is one error and silence.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/MixerAudioBackend.h"
#include "support/LogCapture.h"
#include "support/MixedSound.h"

using namespace engine;
using testsupport::MixedSound;

namespace {

// Plays shipped clips, and one WAVE built in memory, through an AudioSystem and checks the voices
// it hands back against the sound that was really mixed. The mixer works at its own pace beside
// the test body, so the tests wait with WaitFor or WaitBlocks before they read the Loud and Blocks
// counts. The fixture picks the driver, builds the system and then attaches the counter, in that
// order. The last test stands outside the fixture, because it needs a driver name that fails.
AudioClipRef Shipped(const std::string& path) { return AudioClip::Load(AssetReader(PAVERUN_SOURCE_ASSETS), path); }

// A WAVE file whose header reads well but whose samples are in a format no decoder knows.
AudioClipRef Undecodable() {
    // Writes the low n bytes of v with the lowest first, as RIFF files store numbers: le(0x1234,
    // 2) gives the bytes 34 12.
    auto le = [](std::uint32_t v, int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += char((v >> (8 * i)) & 0xFF);
        return s;
    };
    const std::string samples(2000, '\x11');
    // The fields add up to 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes, the length given to the "fmt " chunk
    // below. They agree with each other (22050 frames of 2 bytes are 44100 bytes a second), so the
    // format tag 0x1234 is the odd one.
    std::string fmt = le(0x1234, 2) + le(1, 2) + le(22050, 4) + le(44100, 4) + le(2, 2) + le(16, 2);
    std::string body = "WAVE" + std::string("fmt ") + le(16, 4) + fmt + "data" + le(std::uint32_t(samples.size()), 4) + samples;
    auto clip = std::make_shared<AudioClip>();
    clip->resourcePath = "audio/odd";
    clip->file = "audio/odd.wav";
    // The RIFF size counts what follows it: 4 for "WAVE", 8 + 16 for the format chunk and 8 + 2000
    // for the samples, 2036 in all.
    clip->bytes = "RIFF" + le(std::uint32_t(body.size()), 4) + body;
    // The probe's result is dereferenced unchecked, so the header has to stay readable; the clip
    // must fail at decoding, not here.
    clip->format = *AudioClip::ProbeWav(clip->bytes);
    return clip;
}

struct MixerTest : ::testing::Test {
    MixerTest() {
        // Comes before the backend exists, so that the device it opens is the dummy one.
        MixedSound::UseDummyDriver();
        system = std::make_unique<AudioSystem>(std::make_unique<MixerAudioBackend>());
        mixed = std::make_unique<MixedSound>();
    }
    ~MixerTest() override {
        // The counter goes while the mixer it listens to is still up, the reverse of the order in
        // the constructor.
        mixed.reset();
        system.reset();
    }
    std::unique_ptr<AudioSystem> system;
    std::unique_ptr<MixedSound> mixed;
};

TEST_F(MixerTest, APlayedClipIsMixedUntilItsEndAndTheChannelIsFreeAgain) {
    ASSERT_FALSE(system->IsSilent());
    const AudioClipRef brick = Shipped("audio/brick");
    ASSERT_TRUE(brick);
    const Voice v = system->Play(brick, 1, false);
    EXPECT_TRUE(system->IsPlaying(v)) << "playing from the call on";
    EXPECT_TRUE(MixedSound::WaitFor([&] { return mixed->Loud() > 0; })) << "the clip reached the mix";
    // Without this wait the second Play would overlap the first and take a channel of its own.
    EXPECT_TRUE(MixedSound::WaitFor([&] { return !system->IsPlaying(v); })) << "a one-shot ends";
    const Voice again = system->Play(brick, 1, false);
    EXPECT_EQ(again.channel, v.channel) << "a free channel is reused";
    EXPECT_EQ(system->ChannelCount(), 1);
}

TEST_F(MixerTest, OverlappingSoundsGrowThePoolAndALoopRunsUntilStopped) {
    const AudioClipRef click = Shipped("audio/click");
    const Voice a = system->Play(click, 1, false);
    const Voice b = system->Play(click, 1, false);
    const Voice loop = system->Play(click, 1, true);
    EXPECT_EQ(system->ChannelCount(), 3) << "each overlapping sound has its own channel";
    EXPECT_NE(a.channel, b.channel);
    // Both one-shots ending means a clip's length has gone by; eight more blocks carry the loop,
    // which started last, past its own.
    ASSERT_TRUE(MixedSound::WaitFor([&] { return !system->IsPlaying(a) && !system->IsPlaying(b); }));
    ASSERT_TRUE(mixed->WaitBlocks(8));
    EXPECT_TRUE(system->IsPlaying(loop)) << "a loop outlives its clip's length";
    system->Stop(loop);
    EXPECT_FALSE(system->IsPlaying(loop));
    // Two blocks go by before the count is cleared, so sound already on its way when Stop came is
    // not held against it.
    ASSERT_TRUE(mixed->WaitBlocks(2));
    mixed->Reset();
    ASSERT_TRUE(mixed->WaitBlocks(4));
    EXPECT_EQ(mixed->Loud(), 0) << "a stopped loop is silent";
}

TEST_F(MixerTest, VolumeZeroMixesNothing) {
    const Voice v = system->Play(Shipped("audio/forbid"), 0, false);
    ASSERT_TRUE(MixedSound::WaitFor([&] { return !system->IsPlaying(v); }));
    // Blocks shows that the mixer did run, so the zero below means silence and not a mixer that
    // never started.
    EXPECT_GT(mixed->Blocks(), 0);
    EXPECT_EQ(mixed->Loud(), 0);
}

TEST_F(MixerTest, AClipTheMixerCannotDecodeIsOneErrorNamingItsFileAndSilence) {
    testsupport::LogCapture log;
    const AudioClipRef odd = Undecodable();
    for (int i = 0; i < 3; ++i) {
        const Voice v = system->Play(odd, 1, false);
        EXPECT_FALSE(system->IsPlaying(v));
    }
    ASSERT_TRUE(mixed->WaitBlocks(4));
    EXPECT_EQ(mixed->Loud(), 0);
    ASSERT_EQ(log.CountLevel('E'), 1) << "decoding is tried once";
    EXPECT_TRUE(log.ContainsPrefix("[E] Cannot play audio clip \"audio/odd\": audio/odd.wav: ")) << log.lines[0];
    // After three failed plays a fourth still gets channel 0, so a failed play holds no channel.
    EXPECT_EQ(system->Play(odd, 1, false).channel, 0) << "the channel stays free for other sounds";
}

TEST(MixerDevice, WithoutADeviceTheGameRunsSilentAndSaysSoOnce) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    testsupport::LogCapture log;
    {
        // The inner scope ends the system before the log is counted, so a line written at its
        // shutdown would be counted too.
        AudioSystem system(std::make_unique<MixerAudioBackend>());
        EXPECT_TRUE(system.IsSilent());
        const Voice v = system.Play(Shipped("audio/click"), 1, false);
        EXPECT_TRUE(system.IsPlaying(v)) << "the silent backend keeps the same states";
    }
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.ContainsPrefix("[I] No sound device (SDL2_mixer: ")) << log.lines[0];
    EXPECT_NE(log.lines[0].find("the game runs silent"), std::string::npos);
}

} // namespace
