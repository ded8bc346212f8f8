#pragma once
// A multicast event: buttons, input fields and scroll views announce what happened through
// one, and screens listen. A listener may name a guard (an object or component); once the
// guard is gone the listener is skipped and dropped, so a screen that was removed is never
// called back, even if it forgot to unsubscribe.
//
// Invoke is safe against anything a listener does during the call: adding listeners (they
// are called from the next Invoke on), removing any listener (a removed one that has not
// run yet is skipped), destroying objects, or invoking the same event again.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/scene/Handle.h"
#include "engine/scene/Object.h"

namespace engine {

using ListenerId = std::uint64_t;

template <class... Args>
class Event {
public:
    using Listener = std::function<void(Args...)>;

    Event() : _state(std::make_shared<State>()) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    // Adds a listener; with a guard it lives only as long as the guard does. An empty
    // function is refused (id 0).
    ListenerId AddListener(Listener listener, Handle<Object> guard = nullptr) {
        if (!listener) return 0;
        auto entry = std::make_shared<Entry>();
        entry->id = _state->nextId++;
        entry->call = std::move(listener);
        entry->guard = guard;
        entry->guarded = guard.Get() != nullptr;
        _state->entries.push_back(entry);
        return entry->id;
    }

    // False when no listener has that id (already removed, dropped, or never added).
    bool RemoveListener(ListenerId id) {
        auto& list = _state->entries;
        for (auto it = list.begin(); it != list.end(); ++it)
            if ((*it)->id == id && !(*it)->removed) {
                (*it)->removed = true;
                list.erase(it);
                return true;
            }
        return false;
    }

    void RemoveAllListeners() {
        for (auto& e : _state->entries) e->removed = true;
        _state->entries.clear();
    }

    // Calls every listener in the order they were added.
    void Invoke(Args... args) {
        // The state is held so that the walk survives even the event's owner going away.
        std::shared_ptr<State> state = _state;
        const std::vector<std::shared_ptr<Entry>> snapshot = state->entries;
        bool dropped = false;
        for (const auto& e : snapshot) {
            if (e->removed) continue;
            if (e->guarded && !e->guard) {
                e->removed = true;
                dropped = true;
                continue;
            }
            e->call(args...);
        }
        if (dropped) std::erase_if(state->entries, [](const std::shared_ptr<Entry>& e) { return e->removed; });
    }

    // Listeners that would still be called (guards alive).
    std::size_t ListenerCount() const {
        return std::size_t(std::count_if(_state->entries.begin(), _state->entries.end(),
                                         [](const std::shared_ptr<Entry>& e) { return !e->guarded || e->guard; }));
    }

private:
    struct Entry {
        ListenerId id = 0;
        Listener call;
        Handle<Object> guard;
        bool guarded = false;
        bool removed = false;
    };
    struct State {
        std::vector<std::shared_ptr<Entry>> entries;
        ListenerId nextId = 1;
    };

    std::shared_ptr<State> _state;
};

} // namespace engine
