#pragma once
// Timed sequences on the game clock: a delay then a callback, a timed move of an object's
// position, and a value animated over a duration. They belong to no object; each may name
// a guard (an object or component) and quietly ends, without calling back, once the guard
// is gone. Callbacks run on the main thread during the world's sequence step.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Handle.h"

namespace engine {

using SequenceId = std::uint64_t;

enum class Ease { Linear, InQuad, OutQuad, InOutQuad, InOutSine };

float ApplyEase(Ease ease, float t);

class Sequences {
public:
    // `unscaled`: counts real time, also while the game clock is paused.
    SequenceId Delay(float seconds, Handle<Object> guard, std::function<void()> callback, bool unscaled = false);
    // Moves the target's world (or local) position from where it is now to `to`.
    SequenceId Move(Handle<GameObject> target, const Vec3& to, float duration, Ease ease = Ease::Linear,
                    std::function<void()> onComplete = {}, bool local = false);
    // Calls `apply` every step with a value going from `from` to `to`, ending exactly on `to`.
    SequenceId Animate(float from, float to, float duration, Handle<Object> guard, std::function<void(float)> apply,
                       std::function<void()> onComplete = {}, Ease ease = Ease::Linear, bool unscaled = false);

    // Stops a sequence without calling it back; unknown or finished ids are ignored.
    void Kill(SequenceId id);
    void KillAll();
    bool IsRunning(SequenceId id) const;
    std::size_t Count() const;

    void Step(float deltaTime, float unscaledDeltaTime);

private:
    struct Entry {
        SequenceId id = 0;
        float elapsed = 0, duration = 0;
        bool unscaled = false;
        bool dead = false;
        Ease ease = Ease::Linear;
        Handle<Object> guard;
        bool guarded = false;
        std::function<void(float)> apply; // eased progress 0..1
        std::function<void()> done;
    };

    SequenceId Add(Entry entry);

    std::vector<Entry> _entries;
    SequenceId _nextId = 1;
};

} // namespace engine
