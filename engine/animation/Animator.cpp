/*
 * Runs an animation state machine on a game object. The controller is loaded on first use by
 * EnsureLoaded, which const readers call too, and Reset then rebuilds the parameter values, the
 * transition lists and the starting state. Each LateUpdate runs Evaluate: take a transition, move
 * the playhead, collect the events it passed, pose the parts and raise the events last, since
 * handlers may change the state or the controller. Two counters tie this together: _valuesVersion
 * lets TakeTransition skip a search that cannot succeed, and _entries tells Evaluate that a
 * handler entered a state.
 */
#include "engine/animation/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/Text.h"
#include "engine/data/LoadError.h"
#include "engine/scene/World.h"

namespace engine {

namespace {

// CurrentStateName returns a reference, so the empty name needs a string that outlives the call.
const std::string kNoState;

// More passes than this in one frame means a runaway speed; the rest are dropped.
constexpr int kMaxFiresPerEvent = 64;

const char* TypeName(AnimatorParameterType t) {
    switch (t) {
    case AnimatorParameterType::Int: return "int";
    case AnimatorParameterType::Bool: return "bool";
    case AnimatorParameterType::Trigger: return "trigger";
    }
    return "?";
}

} // namespace

// Loads nothing itself; clearing _loadTried makes the next use do it. _clipParts is keyed by clip
// address and must go with the old controller, whose addresses a new one could reuse.
void Animator::SetController(std::string resourcePath) {
    _controllerPath = std::move(resourcePath);
    _controller.reset();
    _clipParts.clear();
    _loadTried = false;
    _state = -1;
}

void Animator::UseController(std::shared_ptr<const AnimatorController> controller) {
    _controllerPath.clear();
    _controller = std::move(controller);
    _clipParts.clear();
    // Marks loading as done, so that EnsureLoaded neither looks for a path nor resets the state
    // again. A null controller simply leaves the animator without one.
    _loadTried = true;
    Reset();
}

const AnimatorController* Animator::Controller() const { return EnsureLoaded() ? _controller.get() : nullptr; }

bool Animator::EnsureLoaded() const {
    if (!_loadTried) {
        // Set before the attempt, so a controller that fails to load is not tried again every
        // frame; SetController allows a new try.
        _loadTried = true;
        if (!_controllerPath.empty()) {
            const World* world = World::Current();
            const AssetReader& assets = world ? world->Assets() : AssetReader::Shared();
            try {
                _controller = AnimatorController::Load(assets, _controllerPath);
            } catch (const LoadError& e) {
                Log::Error(Cat(Describe(), ": cannot load controller \"", _controllerPath, "\": ", e.what()));
            }
        }
        Reset();
    }
    return _controller != nullptr;
}

void Animator::Reset() const {
    _values.clear();
    ++_valuesVersion;
    _state = -1;
    if (!_controller) return;
    // Values stand in the order of the controller's parameters, so an index from FindParameter
    // fits both lists.
    for (const auto& p : _controller->parameters) _values.push_back(p.defaultValue);
    // Per state, the transitions that may leave it, in the order they are tried: those from
    // any state first (one into the state itself only if it may restart it), then its own.
    const AnimatorController& c = *_controller;
    // With transitions 1 to 0, any to 0 and any to 1 in file order, state 1 tries any to 0, then 1
    // to 0; any to 1 is left out unless it has toSelf. The lists point into the controller, so
    // they are valid only while it is held.
    _leaving.assign(c.states.size(), {});
    for (std::size_t s = 0; s < c.states.size(); ++s) {
        Leaving& leaving = _leaving[s];
        for (const auto& t : c.transitions)
            if (t.from == AnimatorTransition::kAnyState && (t.to != int(s) || t.toSelf)) leaving.tried.push_back(&t);
        for (const auto& t : c.transitions)
            if (t.from == int(s)) leaving.tried.push_back(&t);
        leaving.timed = std::any_of(leaving.tried.begin(), leaving.tried.end(),
                                    [](const AnimatorTransition* t) { return t->hasExitTime; });
    }
    _stillState = -1;
    Enter(_controller->defaultState, 0);
}

// Half way into a 2-second clip sets _time to 1; a negative start counts as 0. Only a start at
// exactly 0 sets _fromStart, which lets events at time 0 fire. The entry is counted even when the
// state stays the same, so a restart is noticed as well.
void Animator::Enter(int state, float normalizedTime) const {
    _state = state;
    _time = double(std::max(0.0f, normalizedTime)) * _controller->states[std::size_t(state)].clip.length;
    _fromStart = _time == 0;
    ++_entries;
}

int Animator::Parameter(std::string_view name, AnimatorParameterType type, const char* use) const {
    if (!EnsureLoaded()) return -1;
    const int index = _controller->FindParameter(name);
    if (index >= 0 && _controller->parameters[std::size_t(index)].type == type) return index;
    // The key joins the use and the name, so SetBool and GetBool of the same wrong name warn once
    // each.
    const std::string key = Cat(use, ":", name);
    if (_warned.insert(key).second) {
        if (index < 0)
            Log::Warning(Cat(Describe(), ": ", use, " of unknown parameter \"", name, "\""));
        else
            Log::Warning(Cat(Describe(), ": ", use, " of parameter \"", name, "\", which is of type ",
                             TypeName(_controller->parameters[std::size_t(index)].type)));
    }
    return -1;
}

void Animator::Store(int index, int value) {
    int& slot = _values[std::size_t(index)];
    // Game code may set the same value every frame; leaving the version alone then keeps
    // TakeTransition's early return working.
    if (slot == value) return;
    slot = value;
    ++_valuesVersion;
}

void Animator::SetInteger(std::string_view name, int value) {
    if (int i = Parameter(name, AnimatorParameterType::Int, "SetInteger"); i >= 0) Store(i, value);
}

int Animator::GetInteger(std::string_view name) const {
    const int i = Parameter(name, AnimatorParameterType::Int, "GetInteger");
    return i >= 0 ? _values[std::size_t(i)] : 0;
}

void Animator::SetBool(std::string_view name, bool value) {
    if (int i = Parameter(name, AnimatorParameterType::Bool, "SetBool"); i >= 0) Store(i, value ? 1 : 0);
}

bool Animator::GetBool(std::string_view name) const {
    const int i = Parameter(name, AnimatorParameterType::Bool, "GetBool");
    return i >= 0 && _values[std::size_t(i)] != 0;
}

void Animator::SetTrigger(std::string_view name) {
    // A trigger is stored as 1, not counted: setting it twice before a transition takes it has the
    // effect of one call.
    if (int i = Parameter(name, AnimatorParameterType::Trigger, "SetTrigger"); i >= 0) Store(i, 1);
}

void Animator::ResetTrigger(std::string_view name) {
    if (int i = Parameter(name, AnimatorParameterType::Trigger, "ResetTrigger"); i >= 0) Store(i, 0);
}

// Enters the state at once, without testing conditions or clearing triggers.
bool Animator::Play(std::string_view stateName, float normalizedTime) {
    if (!EnsureLoaded()) return false;
    const int state = _controller->FindState(stateName);
    if (state < 0) {
        Log::Warning(Cat(Describe(), ": Play of unknown state \"", stateName, "\""));
        return false;
    }
    Enter(state, normalizedTime);
    return true;
}

const std::string& Animator::CurrentStateName() const {
    return EnsureLoaded() ? _controller->states[std::size_t(_state)].name : kNoState;
}

int Animator::CurrentStateIndex() const { return EnsureLoaded() ? _state : -1; }

float Animator::NormalizedTime() const {
    if (!EnsureLoaded()) return 0;
    return float(_time / _controller->states[std::size_t(_state)].clip.length);
}

void Animator::OnEvent(std::string function, Component* owner, std::function<void()> handler) {
    if (!owner || !handler) {
        Log::Error(Cat(Describe(), ": event handler for \"", function, "\" needs an owner and a function"));
        return;
    }
    // Handlers are called in the order they were added, and duplicates are kept: one registered
    // twice runs twice.
    _handlers[std::move(function)].push_back(Handler{owner, std::move(handler)});
}

void Animator::RemoveEventHandlers(const Component* owner) {
    for (auto& [name, list] : _handlers)
        std::erase_if(list, [owner](const Handler& h) { return h.owner.Get() == owner || h.owner == nullptr; });
}

void Animator::LateUpdate() {
    World* world = World::Current();
    // Without a world the time step is 0: transitions are still taken and events at time 0 still
    // fire, but the playhead stays put.
    Evaluate(world ? world->Clock().deltaTime : 0.0f);
}

void Animator::TakeTransition() {
    // Nothing was taken from this state with these values last time, and no exit time can
    // have come since: nothing would be taken now. Read from the animator alone, so a racer
    // standing in its state costs no look at the controller's tables.
    if (_stillState == _state && !_stillTimed && _stillVersion == _valuesVersion) return;
    const Leaving& leaving = _leaving[std::size_t(_state)];
    const double length = _controller->states[std::size_t(_state)].clip.length;
    for (const AnimatorTransition* t : leaving.tried) {
        // _time is not wrapped at the end of a loop, so an exit time of 1.5 on a 2-second clip is
        // reached 3 seconds after entry.
        if (t->hasExitTime && float(_time / length) < t->exitTime) continue;
        // The first transition in the list that passes wins. One without conditions passes here at
        // once, so its exit time alone can decide.
        if (!std::all_of(t->conditions.begin(), t->conditions.end(),
                         [&](const AnimatorCondition& c) { return c.Holds(_values[std::size_t(c.parameter)]); }))
            continue;
        // Only triggers tested by the transition taken are cleared; others stay set for a later
        // one.
        for (const auto& cond : t->conditions)
            if (cond.op == ConditionOp::Set) Store(cond.parameter, 0);
        Enter(t->to, 0);
        return;
    }
    // Re-entering the same state keeps this result valid: without an exit time the outcome depends
    // on the values alone, not on _time.
    _stillState = _state;
    _stillTimed = leaving.timed;
    _stillVersion = _valuesVersion;
}

void Animator::Evaluate(float deltaTime) {
    if (!EnsureLoaded()) return;
    // Handlers may swap the controller; keep this one alive until we are done with it.
    const std::shared_ptr<const AnimatorController> controller = _controller;
    TakeTransition();
    const AnimatorStateDef& state = controller->states[std::size_t(_state)];
    const AnimationClip& clip = state.clip;
    const double length = clip.length;
    const double delta = double(std::max(0.0f, deltaTime)) * std::max(0.0f, speed) * state.speed;

    const bool inclusive = _fromStart;
    double from = _time, to = _time + delta;
    // The new time is stored before any handler runs. Handlers thus read the advanced time, and
    // the start time set by a Play inside one is not overwritten.
    _time = to;
    _fromStart = false;
    // Only the local range is clamped; _time runs on. For a 1-second clip going from 0.9 to 1.2
    // the range ends at 1, so an event at 1 fires. The next range starts and ends at 1, excludes
    // its start and fires nothing.
    if (!clip.loop) {
        from = std::min(from, length);
        to = std::min(to, length);
    }

    // The passes of the playhead over each event in (from, to] ([from, to] on entry), in
    // time order.
    struct Fire {
        double at;
        std::size_t event;
    };
    std::vector<Fire> fires;
    for (std::size_t i = 0; i < clip.events.size(); ++i) {
        const double e = clip.events[i].time;
        if (!clip.loop) {
            if ((inclusive ? e >= from : e > from) && e <= to) fires.push_back({e, i});
            continue;
        }
        // Finds the first pass after from. With length 2, an event at 0.5 and a move from 1 to 5,
        // k starts at 0 and gives 0.5, which is too early; k = 1 gives 2.5, then 4.5 follows, and
        // 6.5 lies beyond the range. The lower bound of 0 keeps out passes before the state began.
        double k = std::max(0.0, std::floor((from - e) / length));
        double at = e + k * length;
        while (at < from || (at == from && !inclusive)) at = e + (++k) * length;
        for (int n = 0; at <= to && n < kMaxFiresPerEvent; ++n, at = e + (++k) * length) fires.push_back({at, i});
    }
    // Passes were gathered event by event, so those of different events must be interleaved by
    // time. The stable sort keeps events at the same time in clip order.
    std::stable_sort(fires.begin(), fires.end(), [](const Fire& a, const Fire& b) { return a.at < b.at; });

    if (!clip.tracks.empty()) {
        // The pose needs a time within the clip: 5 seconds into a 2-second loop samples at 1.
        // Without looping, to was already clamped above.
        const double clipTime = clip.loop ? std::fmod(to, length) : to;
        ApplyPose(clip, float(clipTime));
    }

    // Read after TakeTransition, so that the transition's own entry is not mistaken for one made
    // by a handler.
    const unsigned entries = _entries;
    for (const Fire& f : fires) {
        Raise(clip.events[f.event].function, clip);
        // A handler moved the playhead to another state (Play): the rest of this pass is
        // not played any more.
        if (_entries != entries || _controller != controller) break;
    }
}

void Animator::ApplyPose(const AnimationClip& clip, float clipTime) {
    auto entry = std::find_if(_clipParts.begin(), _clipParts.end(), [&](const ClipParts& c) { return c.clip == &clip; });
    if (entry == _clipParts.end())
        entry = _clipParts.insert(_clipParts.end(), {&clip, std::vector<Handle<GameObject>>(clip.tracks.size()),
                                                     std::vector<std::size_t>(clip.tracks.size(), 0)});
    // A part below this object can only go (be destroyed, or moved out) by a change that marks
    // this object's subtree, so while its generation holds, each part kept is the very one
    // PartOf would return, without resolving its handle: the bones of a racer are posed
    // without reading the handle table each frame.
    const std::uint64_t generation = gameObject().SubtreeGeneration();
    if (!entry->partsKnown || entry->partsGeneration != generation) {
        // The old pointers may dangle once the generation has changed, so all are dropped and
        // found again before use.
        entry->resolved.assign(clip.tracks.size(), nullptr);
        entry->partsGeneration = generation;
        entry->partsKnown = true;
        for (std::size_t i = 0; i < clip.tracks.size(); ++i) {
            Transform* part = PartOf(clip.tracks[i], entry->parts[i]);
            // Only parts below this object keep a raw pointer. The others stay null here and go
            // through their handle on every pose.
            if (part && part->IsChildOf(transform())) entry->resolved[i] = part;
        }
    }
    for (std::size_t i = 0; i < clip.tracks.size(); ++i) {
        const AnimationTrack& track = clip.tracks[i];
        Transform* part = entry->resolved[i];
        if (!part) part = PartOf(track, entry->parts[i]);
        // A track whose part is absent is skipped; the other tracks still move theirs.
        if (!part) continue;
        std::size_t* hint = &entry->keyHints[i];
        switch (track.property) {
        case TrackProperty::Position: part->SetLocalPosition(track.SampleVector(clipTime, hint)); break;
        case TrackProperty::Rotation: part->SetLocalRotation(track.SampleRotation(clipTime, hint)); break;
        case TrackProperty::Scale: part->SetLocalScale(track.SampleVector(clipTime, hint)); break;
        }
    }
}

// Looks in two places before searching: the track's own handle, then _parts, which is shared by
// path. Several tracks of one part, also in different clips, therefore need a single search. An
// empty path means this object itself.
Transform* Animator::PartOf(const AnimationTrack& track, Handle<GameObject>& kept) {
    if (track.path.empty()) return &transform();
    if (GameObject* part = kept.Get()) return &part->transform();
    // Not found yet, or gone: looked up again each time until there is one.
    Handle<GameObject>& byPath = _parts[track.path];
    if (!byPath) {
        Transform* found = transform().Find(track.path);
        byPath = found ? &found->gameObject() : nullptr;
    }
    kept = byPath;
    GameObject* part = kept.Get();
    return part ? &part->transform() : nullptr;
}

void Animator::Raise(const std::string& function, const AnimationClip& clip) {
    auto it = _handlers.find(function);
    bool delivered = false;
    if (it != _handlers.end()) {
        // Handlers may register or remove handlers; call a copy.
        const std::vector<Handler> handlers = it->second;
        // Working on the copy, a handler added during these calls first runs the next time the
        // event is raised, while one removed during them is still called if its owner lives.
        for (const Handler& h : handlers) {
            Component* owner = h.owner.Get();
            // Tested just before each call, because an earlier handler may have destroyed this
            // owner.
            if (!owner || owner->IsDestroyPending()) continue;
            h.call();
            delivered = true;
        }
        // Looked up afresh because a handler may have registered a new event name, and a rehash of
        // the map invalidates iterators.
        if (auto again = _handlers.find(function); again != _handlers.end())
            std::erase_if(again->second, [](const Handler& h) { return h.owner == nullptr; });
    }
    // Handlers whose owners are all gone count as no receiver. The warning comes once per function
    // name, whichever clip raised it.
    if (!delivered && _warned.insert("event:" + function).second)
        Log::Warning(Cat(Describe(), ": event \"", function, "\" of clip \"", clip.name, "\" has no receiver"));
}

std::string Animator::Describe() const { return Cat("Animator on \"", gameObject().Name(), "\""); }

} // namespace engine
