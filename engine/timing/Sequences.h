#pragma once
// Timed sequences on the game clock: a delay then a callback, a timed move of an object's
// position, and a value animated over a duration. They belong to no object; each may name
// a guard (an object or component) and quietly ends, without calling back, once the guard
// is gone. Callbacks run on the main thread during the world's sequence step.
//
// Timed moves on one object (in the same space) compose axis by axis. A move drives the axes
// on which its target differs from its start; a later move takes over the axes it drives from
// the earlier ones while it runs, and hands them back when it ends, each earlier move then
// carrying the axis on from where it is to its own target in its remaining time. So a short
// move that only drops an object to height 0 leaves a longer glide in charge of the rest.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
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
    // A timed move's state, axis by axis.
    struct Glide {
        Handle<GameObject> target;
        bool local = false;
        Vec3 from{0}, to{0};
        std::array<bool, 3> moves{};      // axes on which it goes somewhere
        std::array<bool, 3> drives{};     // axes it held on its last step
        std::array<float, 3> taken{};     // progress at which it (re)took each axis
        float progress = 0;               // eased progress of its last step
    };
    struct Entry {
        SequenceId id = 0;
        float elapsed = 0, duration = 0;
        bool unscaled = false;
        bool dead = false;
        Ease ease = Ease::Linear;
        Handle<Object> guard;
        bool guarded = false;
        std::function<void(float)> apply; // eased progress 0..1
        std::optional<Glide> glide;        // set for timed moves, which have no `apply`
        std::function<void()> done;
    };

    SequenceId Add(Entry entry);
    // Per axis, whether a move started after entry `index` on the same object drives it.
    std::array<bool, 3> TakenOver(std::size_t index) const;
    void StepGlide(std::size_t index, float progress);

    std::vector<Entry> _entries;
    SequenceId _nextId = 1;
};

} // namespace engine
