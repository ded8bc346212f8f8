#pragma once
// What the files of Role share and nothing else includes: the world it runs in, the effects
// it plays, the way a brick leaves a racer's back, and the prop timers over its own fields.
#include <string>

#include "engine/base/MathTypes.h"
#include "engine/fx/ParticleEffect.h"
#include "engine/scene/World.h"
#include "game/racers/BrickLook.h"
#include "game/racers/Role.h"

namespace role_parts {

inline engine::World& World() { return *engine::World::Current(); }

inline void PlayEffect(engine::ParticleEffect* fx, bool play) {
    if (!fx) return;
    if (play) fx->Play();
    else fx->Stop();
}

// A one-shot effect (a template under fx/) played at a place in the world.
inline void PlayEffectAt(const std::string& path, const engine::Vec3& at) {
    engine::GameObject* object = World().Instantiate(path);
    if (!object) return;
    object->transform().SetPosition(at);
    if (auto* fx = object->GetComponent<engine::ParticleEffect>()) fx->Play();
}

// Takes a brick off a racer's back: it becomes a root object again, its visual at rest.
inline void Detach(engine::GameObject& brick) {
    if (auto* look = brick.GetComponent<BrickLook>()) look->Rest();
    brick.transform().SetParent(nullptr, true);
}

// One prop's timer, over the racer's own fields for it: whether the prop is on, how long it
// has run and how long it runs in all.
struct PropTimer {
    bool& on;
    float& time;
    float& total;

    // Starts the timer for `duration`, or lengthens the running one by it.
    void Add(float duration) {
        if (on) {
            total += duration;
        } else {
            time = 0;
            on = true;
            total = duration;
        }
    }
    // Runs the timer on by `dt`. True on the frame it passes its total (strictly): the prop is
    // off and both times are 0 again.
    bool RunOut(float dt) {
        if (!on) return false;
        time += dt;
        if (time <= total) return false;
        on = false;
        time = total = 0;
        return true;
    }
};

inline PropTimer AccelTimer(Role& r) { return {r.isPropAccel, r.accelTime, r.accelTotalTime}; }
inline PropTimer NoBrickTimer(Role& r) { return {r.isPropNoBrick, r.noBrickTime, r.noBrickTotalTime}; }
inline PropTimer AddBrickTimer(Role& r) { return {r.isPropAddBrick, r.addBrickTime, r.addBrickTotalTime}; }

} // namespace role_parts
