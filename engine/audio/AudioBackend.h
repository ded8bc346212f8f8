#pragma once
// What the audio system needs from a sound device: numbered channels that each play one
// clip at a time. A device backend (SDL2_mixer) implements it with the window; the silent
// backend stands in wherever there is no device, and keeps time so that a sound "plays"
// for its clip's length and game code sees the same playing and stopped states.
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace engine {

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual std::string Name() const = 0;
    // Opens the device; false, with the reason in `error`, when there is none.
    virtual bool Open(std::string& error) = 0;
    virtual void Close() {}
    // Channels 0 .. count-1 exist from now on; the count only grows.
    virtual void SetChannelCount(int count) = 0;
    // Plays `clip` from its start on `channel`, replacing what played there. `volume` 0..1.
    virtual void Play(int channel, const AudioClipRef& clip, float volume, bool loop) = 0;
    virtual void Stop(int channel) = 0;
    virtual bool IsPlaying(int channel) const = 0;
    // Real seconds since the previous call, once a frame.
    virtual void Advance(float seconds) {}
};

class SilentAudioBackend final : public AudioBackend {
public:
    std::string Name() const override { return "silent"; }
    bool Open(std::string&) override { return true; }
    void SetChannelCount(int count) override;
    void Play(int channel, const AudioClipRef& clip, float volume, bool loop) override;
    void Stop(int channel) override;
    bool IsPlaying(int channel) const override;
    // A sound ends at the first advance that reaches its length, so even a clip of unknown
    // (zero) length plays until the next frame.
    void Advance(float seconds) override;

private:
    struct Channel {
        bool playing = false;
        bool loop = false;
        float elapsed = 0;
        float length = 0;
    };
    std::vector<Channel> _channels;
};

} // namespace engine
