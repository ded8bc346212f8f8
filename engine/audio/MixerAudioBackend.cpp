/*
 * Plays clips on SDL2_mixer channels from chunks decoded out of the clips' in-memory bytes. Open
 * must succeed first: until then the channel calls do nothing and IsPlaying is false. Play fetches
 * the chunk through the cache in ChunkOf, and Close releases the cache together with the device.
 */
#include "engine/audio/MixerAudioBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/Text.h"

namespace engine {

MixerAudioBackend::~MixerAudioBackend() { Close(); }

bool MixerAudioBackend::Open(std::string& error) {
    if (_open) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return false;
    }
    // No format changes allowed: SDL converts to 16-bit stereo for the device, so every
    // chunk is decoded to one known format.
    if (Mix_OpenAudioDevice(kSampleRate, AUDIO_S16SYS, 2, 1024, nullptr, 0) != 0) {
        error = Mix_GetError();
        // Balances the SDL_InitSubSystem above, since SDL counts references to its subsystems.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(0); // the audio system asks for the channels it hands out
    _open = true;
    return true;
}

void MixerAudioBackend::Close() {
    if (!_open) return;
    // Channels are halted before their chunks are freed, and the chunks are freed before the mixer
    // closes.
    Mix_HaltChannel(-1);
    for (auto& [clip, decoded] : _chunks)
        if (decoded.chunk) Mix_FreeChunk(decoded.chunk);
    _chunks.clear();
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    _open = false;
}

void MixerAudioBackend::SetChannelCount(int count) {
    // An argument of -1 only reports the current count. The pool never shrinks here, because
    // lowering the count would cut off sounds on the removed channels.
    if (_open && count > Mix_AllocateChannels(-1)) Mix_AllocateChannels(count);
}

Mix_Chunk* MixerAudioBackend::ChunkOf(const AudioClipRef& clip) {
    // A failed decode is stored as a null chunk and found here too, so it is neither retried nor
    // logged again.
    if (auto it = _chunks.find(clip.get()); it != _chunks.end()) return it->second.chunk;
    SDL_RWops* bytes = SDL_RWFromConstMem(clip->bytes.data(), int(clip->bytes.size()));
    // The 1 makes the mixer free the stream itself, whether or not decoding succeeds.
    Mix_Chunk* chunk = bytes ? Mix_LoadWAV_RW(bytes, 1) : nullptr;
    if (!chunk)
        Log::Error(Cat("Cannot play audio clip \"", clip->resourcePath, "\": ", clip->file, ": ", Mix_GetError(),
                       "; it stays silent"));
    _chunks[clip.get()] = Decoded{clip, chunk};
    return chunk;
}

void MixerAudioBackend::Play(int channel, const AudioClipRef& clip, float volume, bool loop) {
    if (!_open || !clip || channel < 0 || channel >= Mix_AllocateChannels(-1)) return;
    // Halted before the chunk is looked up, so a clip that cannot be decoded leaves silence
    // instead of the channel's previous sound.
    Mix_HaltChannel(channel);
    Mix_Chunk* chunk = ChunkOf(clip);
    if (!chunk) return;
    Mix_Volume(channel, int(std::lround(volume * MIX_MAX_VOLUME)));
    // The last argument counts extra repeats: 0 plays once, -1 repeats until halted.
    Mix_PlayChannel(channel, chunk, loop ? -1 : 0);
}

void MixerAudioBackend::Stop(int channel) {
    if (_open && channel >= 0 && channel < Mix_AllocateChannels(-1)) Mix_HaltChannel(channel);
}

bool MixerAudioBackend::IsPlaying(int channel) const {
    return _open && channel >= 0 && channel < Mix_AllocateChannels(-1) && Mix_Playing(channel) != 0;
}

} // namespace engine
