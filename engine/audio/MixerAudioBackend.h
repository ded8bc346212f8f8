#pragma once
// The sound device through SDL2_mixer: one mixer channel per audio system channel, each
// clip decoded once into a mixer chunk on its first play and kept while the device is open.
// A clip the mixer cannot decode is logged once by file and then plays as silence.
#include <map>

#include "engine/audio/AudioBackend.h"

struct Mix_Chunk;

namespace engine {

class MixerAudioBackend final : public AudioBackend {
public:
    // The device's output: 16-bit stereo at this rate, whatever the files hold.
    static constexpr int kSampleRate = 44100;

    MixerAudioBackend() = default;
    ~MixerAudioBackend() override;
    MixerAudioBackend(const MixerAudioBackend&) = delete;
    MixerAudioBackend& operator=(const MixerAudioBackend&) = delete;

    std::string Name() const override { return "SDL2_mixer"; }
    bool Open(std::string& error) override;
    void Close() override;
    void SetChannelCount(int count) override;
    void Play(int channel, const AudioClipRef& clip, float volume, bool loop) override;
    void Stop(int channel) override;
    bool IsPlaying(int channel) const override;

private:
    // The clip's chunk, decoded now if it was not yet; nullptr when it cannot be.
    Mix_Chunk* ChunkOf(const AudioClipRef& clip);

    struct Decoded {
        AudioClipRef clip; // held, so the key names a live clip
        Mix_Chunk* chunk = nullptr;
    };
    std::map<const AudioClip*, Decoded> _chunks;
    bool _open = false;
};

} // namespace engine
