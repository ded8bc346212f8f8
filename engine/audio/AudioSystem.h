#pragma once
// Sound playback for the world: owns the backend, hands out channels and keeps time. The
// application adds one to the world (World::AddSystem); audio sources find it there.
//
// Channels are shared by all sources and the pool grows when every channel is busy. A play
// is a Voice: its channel and the serial of that play, so a source never mistakes another
// sound that later reused the channel for its own.
//
// Without a working device (none given, or it fails to open) the system runs on the silent
// backend and says so once in the log at info level; game logic sees the same states.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/scene/WorldSystem.h"

namespace engine {

struct Voice {
    int channel = -1;
    std::uint64_t serial = 0;
};

class AudioSystem : public WorldSystem {
public:
    // More sounds than this at once are dropped (with one warning).
    static constexpr int kMaxChannels = 64;

    explicit AudioSystem(std::unique_ptr<AudioBackend> device = nullptr);
    ~AudioSystem() override;
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    bool IsSilent() const { return _silent; }
    AudioBackend& Backend() { return *_backend; }
    int ChannelCount() const { return int(_serials.size()); }

    // Plays on a free channel; an empty voice when the clip is null or no channel is left.
    Voice Play(const AudioClipRef& clip, float volume, bool loop);
    bool IsPlaying(const Voice& voice) const;
    void Stop(const Voice& voice);

    // The system of the current world, or nullptr.
    static AudioSystem* Current();

    // Keeps the backend's time at the start of every frame (real time: sounds run on while
    // the game clock is paused).
    void OnInput(World& world) override;

private:
    std::unique_ptr<AudioBackend> _backend;
    std::vector<std::uint64_t> _serials; // per channel, the serial of its latest play
    std::uint64_t _nextSerial = 1;
    bool _silent = false;
    bool _warnedFull = false;
};

} // namespace engine
