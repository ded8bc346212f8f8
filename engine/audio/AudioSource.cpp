/*
 * Turns a component's clip and settings into voices of the current world's audio system. The clip
 * is loaded through Clip() when first needed, and the voices that come back are kept: one for
 * Play, a list for one-shots. Later stops and queries go by those voices.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/scene/GameObject.h"

namespace engine {

void AudioSource::SetClipPath(std::string resourcePath) {
    _clipPath = std::move(resourcePath);
    _clip.reset();
    // An empty path counts as already tried, so Clip() gives null without attempting a load.
    _clipTried = _clipPath.empty();
}

const AudioClipRef& AudioSource::Clip() const {
    if (!_clipTried) {
        // Set before loading, so a failed load is not repeated, or logged again, on every Play.
        _clipTried = true;
        _clip = AudioClip::Load(_clipPath);
    }
    return _clip;
}

void AudioSource::SetClip(AudioClipRef clip) {
    _clipPath = clip ? clip->resourcePath : std::string();
    _clip = std::move(clip);
    _clipTried = true;
}

AudioSystem* AudioSource::System() const {
    AudioSystem* system = AudioSystem::Current();
    static bool warned = false;
    if (!system && !warned) {
        warned = true;
        Log::Warning("No audio system in this world: audio sources play nothing");
    }
    return system;
}

void AudioSource::Play() {
    AudioSystem* system = System();
    if (!system || !Clip()) return;
    system->Stop(_voice);
    _voice = system->Play(Clip(), volume, loop);
}

void AudioSource::Stop() {
    AudioSystem* system = System();
    if (!system) return;
    system->Stop(_voice);
    for (const Voice& v : _oneShots) system->Stop(v);
    _voice = {};
    _oneShots.clear();
}

bool AudioSource::IsPlaying() const {
    AudioSystem* system = AudioSystem::Current();
    if (!system) return false;
    std::erase_if(_oneShots, [system](const Voice& v) { return !system->IsPlaying(v); });
    return system->IsPlaying(_voice) || !_oneShots.empty();
}

void AudioSource::PlayOneShot(const AudioClipRef& clip, float volumeScale) {
    AudioSystem* system = System();
    if (!system || !clip) return;
    // Finished voices are dropped here too, so the list stays short even if IsPlaying is never
    // called.
    std::erase_if(_oneShots, [system](const Voice& v) { return !system->IsPlaying(v); });
    const Voice v = system->Play(clip, volume * volumeScale, false);
    if (v.channel >= 0) _oneShots.push_back(v);
}

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() {
    // Asks Current() rather than System(), so disabling a source without an audio system logs no
    // warning.
    if (AudioSystem::Current()) Stop();
}

} // namespace engine
