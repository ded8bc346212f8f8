/*
 * Maps the names used in component data to the clip path accessors and public playback fields of
 * an audio source, through one chained registration.
 */
#include "engine/audio/AudioComponents.h"

#include "engine/audio/AudioSource.h"

namespace engine {

void RegisterAudioComponents(ComponentRegistry& registry) {
    registry.Add<AudioSource>("AudioSource")
        .Property("clip", &AudioSource::ClipPath, &AudioSource::SetClipPath)
        .Field("volume", &AudioSource::volume)
        .Field("loop", &AudioSource::loop)
        .Field("playOnAwake", &AudioSource::playOnAwake);
}

} // namespace engine
