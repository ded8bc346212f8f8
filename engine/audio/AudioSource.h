#pragma once
// Plays sounds from a scene object through the world's AudioSystem. A source with no clip,
// or in a world without an audio system, plays nothing and is never playing. Disabling or
// destroying the source stops its sounds.
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"
#include "engine/scene/Component.h"

namespace engine {

class AudioSource : public Component {
public:
    float volume = 1; // 0..1, taken when a sound starts
    bool loop = false;
    bool playOnAwake = false; // plays the clip whenever the source becomes enabled

    // The clip by resource path ("audio/brick"), loaded on first use; a missing file is
    // logged then and leaves the source without a clip.
    const std::string& ClipPath() const { return _clipPath; }
    void SetClipPath(std::string resourcePath);
    const AudioClipRef& Clip() const;
    void SetClip(AudioClipRef clip);

    // Starts the clip from its beginning, replacing what Play started before.
    void Play();
    // Silences the source: what Play started and every one-shot.
    void Stop();
    // Whether anything started here (Play or PlayOneShot) still sounds. True from the call
    // on, so a second sound in the same frame knows the first one is busy.
    bool IsPlaying() const;
    // Plays a clip once beside whatever else the source plays, at volume x volumeScale.
    void PlayOneShot(const AudioClipRef& clip, float volumeScale = 1);

    void OnEnable() override;
    void OnDisable() override;

private:
    AudioSystem* System() const;

    std::string _clipPath;
    mutable AudioClipRef _clip;
    mutable bool _clipTried = true;
    Voice _voice;
    mutable std::vector<Voice> _oneShots;
};

} // namespace engine
