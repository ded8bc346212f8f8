#include "engine/timing/Sequences.h"

#include <algorithm>
#include <cmath>

namespace engine {

float ApplyEase(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return t * (2 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : -1 + (4 - 2 * t) * t;
    case Ease::InOutSine: return 0.5f - 0.5f * std::cos(t * 3.14159265f);
    }
    return t;
}

SequenceId Sequences::Add(Entry entry) {
    entry.id = _nextId++;
    _entries.push_back(std::move(entry));
    return _entries.back().id;
}

SequenceId Sequences::Delay(float seconds, Handle<Object> guard, std::function<void()> callback, bool unscaled) {
    Entry e;
    e.duration = std::max(0.0f, seconds);
    e.unscaled = unscaled;
    e.guard = guard;
    e.guarded = guard.Get() != nullptr;
    e.done = std::move(callback);
    return Add(std::move(e));
}

SequenceId Sequences::Move(Handle<GameObject> target, const Vec3& to, float duration, Ease ease,
                           std::function<void()> onComplete, bool local) {
    if (!target) return 0;
    const Vec3 from = local ? target->transform().LocalPosition() : target->transform().Position();
    Entry e;
    e.duration = std::max(0.0f, duration);
    e.ease = ease;
    e.guard = Handle<Object>(target.Get());
    e.guarded = true;
    e.apply = [target, from, to, local](float t) {
        if (GameObject* o = target.Get()) {
            const Vec3 p = from + (to - from) * t;
            if (local) o->transform().SetLocalPosition(p);
            else o->transform().SetPosition(p);
        }
    };
    e.done = std::move(onComplete);
    return Add(std::move(e));
}

SequenceId Sequences::Animate(float from, float to, float duration, Handle<Object> guard,
                              std::function<void(float)> apply, std::function<void()> onComplete, Ease ease,
                              bool unscaled) {
    Entry e;
    e.duration = std::max(0.0f, duration);
    e.ease = ease;
    e.unscaled = unscaled;
    e.guard = guard;
    e.guarded = guard.Get() != nullptr;
    e.apply = [apply = std::move(apply), from, to](float t) {
        if (apply) apply(t >= 1.0f ? to : from + (to - from) * t);
    };
    e.done = std::move(onComplete);
    return Add(std::move(e));
}

void Sequences::Kill(SequenceId id) {
    for (auto& e : _entries)
        if (e.id == id) e.dead = true;
}

void Sequences::KillAll() {
    for (auto& e : _entries) e.dead = true;
}

bool Sequences::IsRunning(SequenceId id) const {
    return std::any_of(_entries.begin(), _entries.end(), [id](const Entry& e) { return e.id == id && !e.dead; });
}

std::size_t Sequences::Count() const {
    return std::size_t(std::count_if(_entries.begin(), _entries.end(), [](const Entry& e) { return !e.dead; }));
}

void Sequences::Step(float deltaTime, float unscaledDeltaTime) {
    // Sequences added by callbacks start next step; entries are reached by index because
    // callbacks may add to the list.
    const std::size_t n = _entries.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (_entries[i].dead) continue;
        if (_entries[i].guarded && !_entries[i].guard) {
            _entries[i].dead = true;
            continue;
        }
        Entry& e = _entries[i];
        e.elapsed += e.unscaled ? unscaledDeltaTime : deltaTime;
        const bool finished = e.elapsed >= e.duration;
        if (e.apply) {
            const float t = finished || e.duration <= 0 ? 1.0f : e.elapsed / e.duration;
            // The callback may grow the list and move `e`: hold the function outside it.
            auto apply = std::move(e.apply);
            apply(finished ? 1.0f : ApplyEase(e.ease, t));
            _entries[i].apply = std::move(apply);
        }
        if (finished && !_entries[i].dead) {
            _entries[i].dead = true;
            if (_entries[i].guarded && !_entries[i].guard) continue;
            auto done = std::move(_entries[i].done);
            if (done) done();
        }
    }
    std::erase_if(_entries, [](const Entry& e) { return e.dead; });
}

} // namespace engine
