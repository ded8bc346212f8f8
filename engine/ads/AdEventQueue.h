#pragma once
// The hand-over of ad events from the network's thread to the main thread. Networks post
// events from any thread; the AdSystem, a world system, first lets the network catch up
// with the frame's time and then delivers everything posted so far, on the main thread,
// at the input step of every frame.
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

#include "engine/scene/WorldSystem.h"

namespace engine {

class AdEventQueue {
public:
    // Any thread.
    void Post(std::function<void()> event);
    // Main thread: runs the events posted before the call, in the order they were posted.
    // Events posted while they run wait for the next call. Returns how many ran.
    std::size_t DeliverPending();
    void Clear();
    std::size_t PendingCount() const;

    static AdEventQueue& Shared();

private:
    mutable std::mutex _mutex;
    // A vector, not a deque: an empty one owns no memory, so a frame with nothing posted
    // allocates nothing when it swaps the list out.
    std::vector<std::function<void()>> _events;
};

class AdSystem : public WorldSystem {
public:
    // Advances the current network by the frame's unscaled time, then delivers its events.
    void OnInput(World& world) override;
};

} // namespace engine
