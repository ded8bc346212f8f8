#pragma once
// What the sound device really mixed, for tests: SDL's dummy audio driver runs the mixer
// at the pace of a sound card without one, and the mixer's post-mix hook counts every block
// it hands over and the samples in it that are not silence. Waits poll the counts with a
// generous bound, so a slow machine only takes longer.
#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>

namespace testsupport {

class MixedSound {
public:
    // Before the device opens: the dummy driver, whatever the machine has.
    static void UseDummyDriver() { setenv("SDL_AUDIODRIVER", "dummy", 1); }

    // Once the device is open.
    MixedSound() { Mix_SetPostMix(&MixedSound::Count, this); }
    ~MixedSound() { Mix_SetPostMix(nullptr, nullptr); }
    MixedSound(const MixedSound&) = delete;
    MixedSound& operator=(const MixedSound&) = delete;

    long long Blocks() const { return _blocks.load(); }
    long long Loud() const { return _loud.load(); }
    void Reset() {
        _blocks = 0;
        _loud = 0;
    }

    // Polls until `done` holds; false if it never does within about ten seconds.
    static bool WaitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 2000; ++i) {
            if (done()) return true;
            SDL_Delay(5);
        }
        return done();
    }
    // Until `blocks` more blocks were mixed: long enough for anything started to be heard.
    bool WaitBlocks(long long blocks) {
        const long long until = Blocks() + blocks;
        return WaitFor([&] { return Blocks() >= until; });
    }

private:
    static void Count(void* self, Uint8* stream, int length) {
        auto* me = static_cast<MixedSound*>(self);
        const auto* samples = reinterpret_cast<const std::int16_t*>(stream);
        long long loud = 0;
        for (int i = 0; i < length / 2; ++i) loud += samples[i] != 0;
        me->_loud += loud;
        ++me->_blocks;
    }

    std::atomic<long long> _blocks{0};
    std::atomic<long long> _loud{0};
};

} // namespace testsupport
