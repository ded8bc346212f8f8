/*
 * Each event an ad raises becomes a closure on the shared queue, so handlers run at delivery, not
 * inside the Raise call. The network in use is the one set, else a house network built on first
 * need.
 */
#include "engine/ads/AdNetwork.h"

#include "engine/ads/AdEventQueue.h"
#include "engine/ads/HouseAdNetwork.h"

namespace engine {

void AdObject::Destroy() {
    // The exchange lets one caller through, even from two threads, so OnDestroy runs once.
    if (_destroyed.exchange(true)) return;
    OnDestroy();
}

void AdObject::Post(std::function<void(AdObject&)> deliver) {
    // The ad must already be owned by a shared_ptr; the closure's copy then keeps it alive until
    // delivery.
    std::shared_ptr<AdObject> self = shared_from_this();
    AdEventQueue::Shared().Post([self, deliver = std::move(deliver)] {
        // Tested at delivery, so an event posted before Destroy but reached after it is dropped.
        if (!self->IsDestroyed()) deliver(*self);
    });
}

void AdObject::RaiseLoaded() {
    Post([](AdObject& ad) { ad.OnAdLoaded.Invoke(ad, AdEventArgs{}); });
}

void AdObject::RaiseFailedToLoad(std::string message) {
    Post([args = AdErrorEventArgs{std::move(message)}](AdObject& ad) { ad.OnAdFailedToLoad.Invoke(ad, args); });
}

void AdObject::RaiseOpening() {
    Post([](AdObject& ad) { ad.OnAdOpening.Invoke(ad, AdEventArgs{}); });
}

void AdObject::RaiseClosed() {
    Post([](AdObject& ad) { ad.OnAdClosed.Invoke(ad, AdEventArgs{}); });
}

void RewardedAd::RaiseFailedToShow(std::string message) {
    Post([args = AdErrorEventArgs{std::move(message)}](AdObject& ad) {
        // The cast holds because Post passes back the object it was called on.
        static_cast<RewardedAd&>(ad).OnAdFailedToShow.Invoke(ad, args);
    });
}

void RewardedAd::RaiseUserEarnedReward(Reward reward) {
    Post([reward = std::move(reward)](AdObject& ad) {
        static_cast<RewardedAd&>(ad).OnUserEarnedReward.Invoke(ad, reward);
    });
}

void InterstitialAd::RaiseLeavingApplication() {
    Post([](AdObject& ad) { static_cast<InterstitialAd&>(ad).OnAdLeavingApplication.Invoke(ad, AdEventArgs{}); });
}

namespace {
std::atomic<AdNetwork*> gCurrentNetwork{nullptr};

AdNetwork& DefaultNetwork() {
    // The queue is touched first so that it outlives the network's thread at exit.
    AdEventQueue::Shared();
    static HouseAdNetwork network;
    return network;
}
} // namespace

AdNetwork& AdNetwork::Current() {
    if (AdNetwork* n = gCurrentNetwork.load()) return *n;
    return DefaultNetwork();
}

// The pointer is not owned, so the network must outlive its use; null restores the default.
void AdNetwork::SetCurrent(AdNetwork* network) { gCurrentNetwork.store(network); }

} // namespace engine
