#pragma once
// Plays the game's short sound effects by number, when sound is on, on a pool of audio
// sources on its object that grows only when every source is busy.
#include <array>

#include "engine/audio/AudioClip.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "game/services/AudioConst.h"

class AudioMgr : public engine::Component {
public:
    // The most recently created sound player.
    static inline engine::Handle<AudioMgr> Instance;

    std::array<engine::AudioClipRef, AudioConst::Count> audioClips;

    void Awake() override;
    // Plays an AudioConst effect if sound is on. An id outside the table is logged and
    // ignored.
    static void PlayEffect(int effectId);

private:
    static void Play(const engine::AudioClipRef& clip);
};
