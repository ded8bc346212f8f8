// The game's seven effects heard through the window run's sound device (SDL2_mixer under
// SDL's dummy audio driver): each is really mixed while sound is on, nothing is with sound
// off, and a missing or damaged sound file is one error and silence for that effect only.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/GameSession.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/MixerAudioBackend.h"
#include "game/core/GameSaveData.h"
#include "game/services/AudioMgr.h"
#include "support/LogCapture.h"
#include "support/MixedSound.h"
#include "support/TempDir.h"
#include "support/TestSession.h"

namespace {

using testsupport::MixedSound;

// A session that hears, with the sound player and a private copy of the game's sounds.
struct SoundTest : ::testing::Test {
    testsupport::TempDir data;
    testsupport::TempDir assets;
    std::unique_ptr<GameSession> session;
    std::unique_ptr<MixedSound> mixed;
    AudioMgr* audio = nullptr;

    SoundTest() {
        std::filesystem::copy(std::string(PAVERUN_SOURCE_ASSETS) + "/audio", assets.File("audio"));
        engine::AudioClip::ClearCache();
    }
    ~SoundTest() override {
        mixed.reset();
        session.reset();
        engine::AudioClip::ClearCache();
    }
    void Start() {
        MixedSound::UseDummyDriver();
        SessionSettings s = testsupport::TestSession(assets.Path(), data.Path());
        s.soundDevice = [] { return std::make_unique<engine::MixerAudioBackend>(); };
        session = std::make_unique<GameSession>(s);
        ASSERT_FALSE(session->Systems().audio.IsSilent());
        mixed = std::make_unique<MixedSound>();
        audio = session->World().CreateObject("Audio")->AddComponent<AudioMgr>();
    }
    // Whether the effect reaches the mix: what played before is cut off, then the effect is
    // played and the device runs until it has sounded, or for blocks enough to be sure it
    // will not (a play starts in the next block).
    bool Heard(int effect) {
        Mix_HaltChannel(-1);
        mixed->WaitBlocks(2);
        mixed->Reset();
        AudioMgr::PlayEffect(effect);
        mixed->WaitFor([&] { return mixed->Loud() > 0 || mixed->Blocks() > 6; });
        return mixed->Loud() > 0;
    }
    std::size_t Sources() const { return audio->gameObject().GetComponents<engine::AudioSource>().size(); }
};

TEST_F(SoundTest, EachEffectIsMixedWhileSoundIsOnAndNoneWhileItIsOff) {
    Start();
    for (int effect = 0; effect < AudioConst::Count; ++effect) EXPECT_TRUE(Heard(effect)) << "effect " << effect;
    GameSaveData::SettingSaver::SetAudioOpen(false);
    const std::size_t sources = Sources();
    for (int effect = 0; effect < AudioConst::Count; ++effect) EXPECT_FALSE(Heard(effect)) << "effect " << effect;
    EXPECT_EQ(Sources(), sources) << "a silenced effect adds no source";
}

TEST_F(SoundTest, EffectsInTheSameFrameOverlapOnSourcesOfTheirOwn) {
    Start();
    AudioMgr::PlayEffect(AudioConst::AudioGetBrick);
    AudioMgr::PlayEffect(AudioConst::AudioGetBrick);
    AudioMgr::PlayEffect(AudioConst::AudioWin);
    EXPECT_EQ(Sources(), 3u);
    EXPECT_EQ(session->Systems().audio.ChannelCount(), 3);
    int playing = 0;
    for (int c = 0; c < 3; ++c) playing += session->Systems().audio.Backend().IsPlaying(c);
    EXPECT_EQ(playing, 3) << "all three sound at once";
}

// The sound files broken in ways a player's copy could be.
struct BrokenFile {
    const char* file;
    int effect;
    std::string bytes; // empty: the file is missing
};

TEST_F(SoundTest, AMissingOrDamagedFileIsOneErrorNamingItAndSilenceForThatEffectOnly) {
    std::string undecodable;
    {
        std::ifstream in(assets.File("audio/die.wav"), std::ios::binary);
        undecodable.assign(std::istreambuf_iterator<char>(in), {});
        undecodable[20] = '\x34'; // a format tag no decoder knows; the header still reads
        undecodable[21] = '\x12';
    }
    const BrokenFile cases[] = {
        {"win.wav", AudioConst::AudioWin, ""},
        {"drop.wav", AudioConst::AudioDrop, "RIFF\x10\0\0\0WAVEjunk"},
        {"die.wav", AudioConst::AudioDie, undecodable},
    };
    for (const BrokenFile& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::remove(assets.File(std::string("audio/") + c.file));
        if (!c.bytes.empty()) std::ofstream(assets.File(std::string("audio/") + c.file), std::ios::binary) << c.bytes;
    }
    testsupport::LogCapture log;
    Start();
    for (const BrokenFile& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_FALSE(Heard(c.effect));
        EXPECT_FALSE(Heard(c.effect));
        int naming = 0;
        for (const std::string& line : log.lines)
            naming += line.rfind("[E] ", 0) == 0 && line.find(std::string("audio/") + c.file) != std::string::npos;
        EXPECT_EQ(naming, 1);
    }
    EXPECT_EQ(log.CountLevel('E'), 3);
    EXPECT_TRUE(Heard(AudioConst::AudioGetBrick)) << "the other effects still play";
}

} // namespace
