#pragma once
// Plays an AnimatorController on its object: holds the parameter values, the current
// state and its time, takes transitions, poses the object's parts from the clip's tracks
// and raises the clip's events.
//
// When it runs: in LateUpdate, so after every Update and timed sequence of the frame has
// set parameters and before drawing. In one evaluation the animator first takes at most one
// transition whose conditions hold (transitions from any state first, then those of the
// current state, each in file order), then advances the state's clip by
// frame time x speed x the state's speed and raises every event the playhead passed. An
// event fires once per pass of the playhead over it: in a looping clip once per loop, also
// when one frame covers several loops; in a clip that does not loop once, the playhead then
// holds at the end. Events at time 0 fire with the state's first advance: in the same
// evaluation when a transition entered it, in the next one after Play. Parameters set
// in an event handler are seen by the next evaluation. A disabled animator (or one on an
// inactive object) stands still.
//
// Events reach game code through handlers registered by name, each owned by a component
// that is usually on the same object; a handler whose owner has been destroyed is never
// called:
//
//   animator->OnEvent("AnimCloudUpEvent", this, &CharacterAnimEvent::AnimCloudUpEvent);
//   animator->OnEvent("OnAnimationOver", this, [this] { Close(); });
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/animation/AnimatorController.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Handle.h"

namespace engine {

class Animator : public Component {
public:
    // Playback speed of every state; 0 freezes the clip (transitions are still taken).
    // Values below 0 count as 0.
    float speed = 1;

    // The controller by resource path ("anim/Character"); loaded on first use, errors are
    // logged once and leave the animator without a controller.
    const std::string& ControllerPath() const { return _controllerPath; }
    void SetController(std::string resourcePath);
    // A controller built in code (tools, tests).
    void UseController(std::shared_ptr<const AnimatorController> controller);
    // nullptr when none is set or it failed to load.
    const AnimatorController* Controller() const;

    // Parameters. Unknown names and names of another type are logged (once per name) and
    // ignored; reads of them give 0 / false.
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    // Stays set until a transition that tests it is taken.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);

    // Enters a state now, at a normalised time (0 is the start); false for unknown states.
    bool Play(std::string_view stateName, float normalizedTime = 0);
    // The current state: its name ("" without controller) and index (-1 without).
    const std::string& CurrentStateName() const;
    int CurrentStateIndex() const;
    bool IsInState(std::string_view stateName) const { return CurrentStateName() == stateName; }
    // Seconds since the state was entered divided by its clip's length: 1.5 is half way
    // through the second pass (also for a clip that does not loop, whose pose holds at 1).
    float NormalizedTime() const;

    // Calls `handler` whenever an event named `function` fires, while `owner` lives.
    void OnEvent(std::string function, Component* owner, std::function<void()> handler);
    template <class T>
    void OnEvent(std::string function, T* owner, void (T::*method)()) {
        OnEvent(std::move(function), static_cast<Component*>(owner), [owner, method] { (owner->*method)(); });
    }
    void RemoveEventHandlers(const Component* owner);

    // One evaluation as described above; the engine calls it from LateUpdate with the
    // frame's game time. Tools may call it directly.
    void Evaluate(float deltaTime);

    void LateUpdate() override;

private:
    struct Handler {
        Handle<Component> owner;
        std::function<void()> call;
    };

    bool EnsureLoaded() const;
    void Reset() const;
    void Enter(int state, float normalizedTime) const;
    // Index of parameter `name` of type `type`, or -1 (logged once).
    int Parameter(std::string_view name, AnimatorParameterType type, const char* use) const;
    // Sets parameter `index`; the values' version moves only when the value changes.
    void Store(int index, int value);
    void TakeTransition();
    void ApplyPose(const AnimationClip& clip, float clipTime);
    // The object a track moves, found by its path once and then kept.
    Transform* PartOf(const AnimationTrack& track, Handle<GameObject>& kept);
    void Raise(const std::string& function, const AnimationClip& clip);
    std::string Describe() const;

    std::string _controllerPath;
    // Loaded lazily from const readers too, hence mutable.
    mutable std::shared_ptr<const AnimatorController> _controller;
    mutable bool _loadTried = false;
    mutable std::vector<int> _values;
    mutable int _state = -1;
    // The state with which TakeTransition last found nothing to take (-1: none), whether one of
    // its transitions waits for an exit time, and the values' version then. The version moves
    // with every change of a value, so an equal version means equal values.
    mutable int _stillState = -1;
    mutable bool _stillTimed = false;
    mutable std::uint64_t _stillVersion = 0;
    mutable std::uint64_t _valuesVersion = 0;
    mutable double _time = 0;      // seconds since the state was entered
    mutable bool _fromStart = true; // the next advance includes time 0
    mutable unsigned _entries = 0;  // counts state entries, to notice one made by a handler
    mutable std::unordered_set<std::string> _warned;
    // Per state of the controller, the transitions TakeTransition tries, in order, and
    // whether one of them waits for an exit time.
    struct Leaving {
        std::vector<const AnimatorTransition*> tried;
        bool timed = false;
    };
    mutable std::vector<Leaving> _leaving;

    std::unordered_map<std::string, std::vector<Handler>> _handlers;
    std::unordered_map<std::string, Handle<GameObject>> _parts; // by path, as first found
    // Per clip of the controller, each track's part (empty path: none needed).
    struct ClipParts {
        const AnimationClip* clip;
        std::vector<Handle<GameObject>> parts;
        std::vector<std::size_t> keyHints; // each track's keys last sampled between
        // Each track's part as PartOf found it, kept while this object's subtree generation is
        // `partsGeneration`; nullptr: ask PartOf again (none found yet, or one outside this
        // object's subtree, whose going would not change that generation).
        std::vector<Transform*> resolved;
        std::uint64_t partsGeneration = 0;
        bool partsKnown = false;
    };
    std::vector<ClipParts> _clipParts;
};

} // namespace engine
