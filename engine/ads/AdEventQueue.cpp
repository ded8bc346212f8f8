/*
 * Events are queued under the mutex but run outside it, so a running event can post another
 * without deadlock.
 */
#include "engine/ads/AdEventQueue.h"

#include "engine/ads/AdNetwork.h"
#include "engine/scene/World.h"

namespace engine {

void AdEventQueue::Post(std::function<void()> event) {
    // An empty function would throw std::bad_function_call when the batch runs.
    if (!event) return;
    std::lock_guard<std::mutex> lock(_mutex);
    _events.push_back(std::move(event));
}

std::size_t AdEventQueue::DeliverPending() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(_mutex);
        batch.swap(_events);
    }
    for (auto& event : batch) event();
    return batch.size();
}

void AdEventQueue::Clear() {
    // Declared before the lock, so it is destroyed after the unlock: whatever the dropped closures
    // release may use the queue again.
    std::vector<std::function<void()>> dropped;
    std::lock_guard<std::mutex> lock(_mutex);
    dropped.swap(_events);
}

std::size_t AdEventQueue::PendingCount() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _events.size();
}

AdEventQueue& AdEventQueue::Shared() {
    static AdEventQueue queue;
    return queue;
}

void AdSystem::OnInput(World& world) {
    AdNetwork::Current().Advance(world.Clock().unscaledDeltaTime);
    AdEventQueue::Shared().DeliverPending();
}

} // namespace engine
