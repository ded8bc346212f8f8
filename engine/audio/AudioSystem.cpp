/*
 * Hands out backend channels to plays and identifies each play by a serial number. The constructor
 * settles on the given device or on the silent backend, so `_backend` is never null afterwards.
 * Play picks a channel and records a new serial for it, and IsPlaying and Stop act only while that
 * serial is still the channel's latest. The silent backend has no device to tell it when a sound
 * ends, so it counts time in Advance, driven by OnInput.
 */
#include "engine/audio/AudioSystem.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/base/Text.h"
#include "engine/scene/World.h"

namespace engine {

void SilentAudioBackend::SetChannelCount(int count) {
    if (count > int(_channels.size())) _channels.resize(std::size_t(count));
}

void SilentAudioBackend::Play(int channel, const AudioClipRef& clip, float, bool loop) {
    if (channel < 0 || channel >= int(_channels.size()) || !clip) return;
    _channels[std::size_t(channel)] = Channel{true, loop, 0, clip->Length()};
}

void SilentAudioBackend::Stop(int channel) {
    if (channel >= 0 && channel < int(_channels.size())) _channels[std::size_t(channel)].playing = false;
}

bool SilentAudioBackend::IsPlaying(int channel) const {
    return channel >= 0 && channel < int(_channels.size()) && _channels[std::size_t(channel)].playing;
}

void SilentAudioBackend::Advance(float seconds) {
    for (Channel& c : _channels) {
        // A looping sound has no end to reach, so only Stop or another Play on its channel ends
        // it.
        if (!c.playing || c.loop) continue;
        c.elapsed += seconds;
        // A clip of 0.5 s advanced in steps of 0.2 s ends on the third step, at 0.6.
        if (c.elapsed >= c.length) c.playing = false;
    }
}

AudioSystem::AudioSystem(std::unique_ptr<AudioBackend> device) {
    std::string reason = "none in this run";
    if (device) {
        if (device->Open(reason)) _backend = std::move(device);
        else reason = Cat(device->Name(), ": ", reason);
    }
    if (!_backend) {
        _backend = std::make_unique<SilentAudioBackend>();
        _silent = true;
        Log::Info(Cat("No sound device (", reason, "): the game runs silent"));
    }
}

AudioSystem::~AudioSystem() { _backend->Close(); }

Voice AudioSystem::Play(const AudioClipRef& clip, float volume, bool loop) {
    if (!clip) return {};
    int channel = -1;
    for (int i = 0; i < ChannelCount() && channel < 0; ++i)
        if (!_backend->IsPlaying(i)) channel = i;
    if (channel < 0) {
        if (ChannelCount() >= kMaxChannels) {
            if (!_warnedFull)
                Log::Warning(Cat("All ", kMaxChannels, " sound channels are busy; \"", clip->resourcePath, "\" is dropped"));
            _warnedFull = true;
            return {};
        }
        // The new channel's index is the old count. Growing `_serials` first raises
        // ChannelCount(), so with 3 channels in use the new one is 3 and the backend is told 4.
        channel = ChannelCount();
        _serials.push_back(0);
        _backend->SetChannelCount(ChannelCount());
    }
    const std::uint64_t serial = _nextSerial++;
    _serials[std::size_t(channel)] = serial;
    _backend->Play(channel, clip, std::clamp(volume, 0.0f, 1.0f), loop);
    return Voice{channel, serial};
}

bool AudioSystem::IsPlaying(const Voice& voice) const {
    // If voice {2, 7} has ended and channel 2 was reused under serial 9, the old voice reads as
    // not playing, and Stop through it leaves the new sound alone.
    return voice.channel >= 0 && voice.channel < ChannelCount() && _serials[std::size_t(voice.channel)] == voice.serial &&
           _backend->IsPlaying(voice.channel);
}

void AudioSystem::Stop(const Voice& voice) {
    if (IsPlaying(voice)) _backend->Stop(voice.channel);
}

AudioSystem* AudioSystem::Current() {
    World* world = World::Current();
    return world ? world->GetSystem<AudioSystem>() : nullptr;
}

void AudioSystem::OnInput(World& world) { _backend->Advance(world.Clock().unscaledDeltaTime); }

} // namespace engine
