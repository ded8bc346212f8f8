/*
 * Runs a list of timed entries that Step advances together. Delay, Move and Animate each fill an
 * Entry and pass it to Add, which numbers it; Step adds the elapsed time, drives the position or
 * the value callback with eased progress, then fires the completion callback. Killing or finishing
 * an entry only marks it dead, and the list is compacted at the end of Step, so indices stay valid
 * while callbacks run. The order of the list is the order of creation, which decides which of
 * several moves owns an axis.
 */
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
    // The two halves meet at 0.5 and mirror each other: 0.25 gives 0.125 and 0.75 gives 0.875.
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
    // Remembers that there was a guard at the start, so Step can tell a guard that has since gone
    // from a sequence that never had one.
    e.guarded = guard.Get() != nullptr;
    e.done = std::move(callback);
    return Add(std::move(e));
}

SequenceId Sequences::Move(Handle<GameObject> target, const Vec3& to, float duration, Ease ease,
                           std::function<void()> onComplete, bool local) {
    // Ids start at 1, so 0 matches no entry and may be passed to Kill or IsRunning.
    if (!target) return 0;
    Glide g;
    g.target = target;
    g.local = local;
    g.from = local ? target->transform().LocalPosition() : target->transform().Position();
    g.to = to;
    // Decided once, at the start: going from (2, 5, 0) to (2, 0, 0) drives only y, and x and z
    // stay free for other moves.
    for (int a = 0; a < 3; ++a) g.moves[a] = g.drives[a] = to[a] != g.from[a];
    Entry e;
    e.duration = std::max(0.0f, duration);
    e.ease = ease;
    e.guard = Handle<Object>(target.Get());
    e.guarded = true;
    e.glide = g;
    e.done = std::move(onComplete);
    return Add(std::move(e));
}

// Only entries after `index` are looked at, so the newest move on an axis wins. World and local
// moves never take axes from each other.
std::array<bool, 3> Sequences::TakenOver(std::size_t index) const {
    const Glide& mine = *_entries[index].glide;
    std::array<bool, 3> taken{};
    const GameObject* target = nullptr; // resolved only once a later move could matter
    for (std::size_t j = index + 1; j < _entries.size(); ++j) {
        const Entry& later = _entries[j];
        if (later.dead || !later.glide || later.glide->local != mine.local) continue;
        const auto& moves = later.glide->moves;
        // Skips a move that would add no new axis before any handle is resolved.
        if (!((moves[0] && !taken[0]) || (moves[1] && !taken[1]) || (moves[2] && !taken[2]))) continue;
        if (!target) target = mine.target.Get();
        if (later.glide->target.Get() != target) continue;
        for (int a = 0; a < 3; ++a) taken[a] = taken[a] || moves[a];
        if (taken[0] && taken[1] && taken[2]) break;
    }
    return taken;
}

// Starts from the object's current position and changes only the axes this move drives, so writing
// the whole vector back keeps what other moves did to the rest.
void Sequences::StepGlide(std::size_t index, float progress) {
    GameObject* o = _entries[index].glide->target.Get();
    if (!o) return;
    Vec3 p = _entries[index].glide->local ? o->transform().LocalPosition() : o->transform().Position();
    const std::array<bool, 3> taken = TakenOver(index);
    for (int a = 0; a < 3; ++a) {
        const bool drive = _entries[index].glide->moves[a] && !taken[a];
        Glide& g = *_entries[index].glide;
        if (drive && !g.drives[a]) {
            // Handed back by a later move: go on from where that one left the axis.
            g.from[a] = p[a];
            // Progress is recorded even on steps where the axis was taken, so this is the progress
            // just before the hand-back.
            g.taken[a] = g.progress;
        }
        g.drives[a] = drive;
        if (!drive) continue;
        const float span = 1.0f - g.taken[a];
        // Rescales the remaining progress to 0..1. An axis handed back at 2 with progress 0.4 and
        // target 10 has a span of 0.6; at progress 0.7, f is 0.5 and the axis stands at 6.
        const float f = progress >= 1.0f || span <= 0 ? 1.0f : (progress - g.taken[a]) / span;
        p[a] = g.from[a] + (g.to[a] - g.from[a]) * f;
    }
    Glide& g = *_entries[index].glide;
    g.progress = progress;
    if (g.local) o->transform().SetLocalPosition(p);
    else o->transform().SetPosition(p);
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
        // Returns `to` itself at the end, since the interpolation could miss it by a rounding
        // error.
        if (apply) apply(t >= 1.0f ? to : from + (to - from) * t);
    };
    e.done = std::move(onComplete);
    return Add(std::move(e));
}

void Sequences::Kill(SequenceId id) {
    // Marking instead of erasing lets a callback kill any sequence, its own included, while Step
    // is walking the list.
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
        // Checked before time is added, so nothing is applied on behalf of a guard that has gone.
        if (_entries[i].guarded && !_entries[i].guard) {
            _entries[i].dead = true;
            continue;
        }
        Entry& e = _entries[i];
        e.elapsed += e.unscaled ? unscaledDeltaTime : deltaTime;
        // A zero duration finishes on the first step that reaches the entry, even with a delta of
        // 0.
        const bool finished = e.elapsed >= e.duration;
        if (e.glide) {
            const float t = finished || e.duration <= 0 ? 1.0f : e.elapsed / e.duration;
            StepGlide(i, finished ? 1.0f : ApplyEase(e.ease, t));
        } else if (e.apply) {
            const float t = finished || e.duration <= 0 ? 1.0f : e.elapsed / e.duration;
            // The callback may grow the list and move `e`: hold the function outside it.
            auto apply = std::move(e.apply);
            apply(finished ? 1.0f : ApplyEase(e.ease, t));
            // Put back by index because `e` may dangle once the callback has added a sequence.
            _entries[i].apply = std::move(apply);
        }
        // An `apply` that killed its own sequence on the last step also suppresses the completion
        // callback.
        if (finished && !_entries[i].dead) {
            // Marked before the callback, which therefore already sees this sequence as not
            // running.
            _entries[i].dead = true;
            // The guard may have been destroyed by this step's own `apply`.
            if (_entries[i].guarded && !_entries[i].guard) continue;
            auto done = std::move(_entries[i].done);
            if (done) done();
        }
    }
    std::erase_if(_entries, [](const Entry& e) { return e.dead; });
}

} // namespace engine
