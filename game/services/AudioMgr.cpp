/*
 * Loads the clips once in Awake, then plays them by index through static calls that find the
 * player in Instance. Without a live player those calls do nothing. Each playback takes an idle
 * audio source, so overlapping effects do not cut each other off.
 */
#include "game/services/AudioMgr.h"

#include "engine/audio/AudioSource.h"
#include "engine/base/Log.h"
#include "engine/base/Text.h"
#include "engine/scene/GameObject.h"
#include "game/core/GameSaveData.h"

namespace {
// The order must follow the AudioConst numbers: AudioGetBrick is 2 and picks "audio/brick".
constexpr const char* kClipPaths[AudioConst::Count] = {"audio/click", "audio/get_skin", "audio/brick", "audio/forbid",
                                                       "audio/drop",  "audio/die",      "audio/win"};
}

void AudioMgr::Awake() {
    Instance = this;
    for (int i = 0; i < AudioConst::Count; ++i) audioClips[i] = engine::AudioClip::Load(kClipPaths[i]);
    engine::Log::Info(engine::Cat("音效長度:", audioClips.size()));
}

void AudioMgr::PlayEffect(int effectId) {
    if (!GameSaveData::SettingSaver::IsAudioOpen()) return;
    AudioMgr* self = Instance.Get();
    if (!self) return;
    if (effectId < 0 || effectId >= AudioConst::Count) {
        engine::Log::Error(engine::Cat("AudioMgr: no sound effect ", effectId));
        return;
    }
    Play(self->audioClips[effectId]);
}

void AudioMgr::Play(const engine::AudioClipRef& clip) {
    AudioMgr* self = Instance.Get();
    if (!clip || !self) return;
    engine::AudioSource* chosen = nullptr;
    for (engine::AudioSource* source : self->gameObject().GetComponents<engine::AudioSource>())
        if (!source->IsPlaying()) {
            chosen = source;
            break;
        }
    // Added sources stay on the object for reuse, so their number settles at the most effects ever
    // heard at once.
    if (!chosen) chosen = self->gameObject().AddComponent<engine::AudioSource>();
    chosen->loop = false;
    chosen->SetClip(clip);
    chosen->Play();
}
