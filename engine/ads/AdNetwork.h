#pragma once
// The ad network as the game sees it: rewarded ads and interstitials that load for a unit
// id, report whether they are loaded, show, and raise events.
//
// Networks raise their events on their own thread, as mobile ad networks do. Raising an
// event only queues it (AdEventQueue); the world's AdSystem delivers the queue on the main
// thread at the start of every frame, so every handler attached here runs on the main
// thread, in the order the network raised the events. An ad that was destroyed delivers
// nothing more.
//
// The desktop build talks to HouseAdNetwork; tests use ScriptedAdNetwork.
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Event.h"

namespace engine {

// A plain request: no targeting, no extras.
struct AdRequest {};

struct AdEventArgs {};

struct AdErrorEventArgs {
    std::string message;
};

struct Reward {
    double amount = 0;
    std::string type;
};

enum class ChildDirectedTreatment { Unspecified, Yes, No };

struct RequestConfiguration {
    ChildDirectedTreatment childDirectedTreatment = ChildDirectedTreatment::Unspecified;
    std::vector<std::string> testDeviceIds;
};

// What a full-screen ad shows while it is open: its kind, its length and the time left on
// its countdown, and a close button (closing a rewarded ad before the end forfeits the
// reward).
struct AdPanel {
    enum class Kind { Rewarded, Interstitial };
    Kind kind = Kind::Rewarded;
    std::string unitId;
    float length = 0;
    float remaining = 0;
    bool closeButton = true;
    // The countdown as the panel prints it: whole seconds, rounded up.
    int SecondsLeft() const { return remaining > 0 ? int(std::ceil(remaining)) : 0; }
};

// Draws the ad panel (the renderer, later). Called on the main thread.
class AdPresenter {
public:
    virtual ~AdPresenter() = default;
    virtual void ShowPanel(const AdPanel& panel) = 0;
    // The countdown moved on by a whole second.
    virtual void UpdatePanel(const AdPanel& panel) {}
    virtual void HidePanel() = 0;
};

class AdObject : public std::enable_shared_from_this<AdObject> {
public:
    explicit AdObject(std::string adUnitId) : _adUnitId(std::move(adUnitId)) {}
    virtual ~AdObject() = default;
    AdObject(const AdObject&) = delete;
    AdObject& operator=(const AdObject&) = delete;

    const std::string& AdUnitId() const { return _adUnitId; }

    virtual void LoadAd(const AdRequest& request) = 0;
    virtual bool IsLoaded() const = 0;
    virtual void Show() = 0;
    // Releases the ad: no event of it is delivered any more, and it cannot load or show.
    void Destroy();
    bool IsDestroyed() const { return _destroyed.load(); }

    // Main thread only: attach handlers, they are called with the ad that raised the event.
    Event<AdObject&, const AdEventArgs&> OnAdLoaded;
    Event<AdObject&, const AdErrorEventArgs&> OnAdFailedToLoad;
    Event<AdObject&, const AdEventArgs&> OnAdOpening;
    Event<AdObject&, const AdEventArgs&> OnAdClosed;

protected:
    virtual void OnDestroy() {}

    // Any thread: queue an event for delivery on the main thread.
    void RaiseLoaded();
    void RaiseFailedToLoad(std::string message);
    void RaiseOpening();
    void RaiseClosed();
    // Queues `deliver(self)`, skipped if the ad has been destroyed by then.
    void Post(std::function<void(AdObject&)> deliver);

private:
    std::string _adUnitId;
    std::atomic<bool> _destroyed{false};
};

class RewardedAd : public AdObject {
public:
    using AdObject::AdObject;

    Event<AdObject&, const AdErrorEventArgs&> OnAdFailedToShow;
    Event<AdObject&, const Reward&> OnUserEarnedReward;

protected:
    void RaiseFailedToShow(std::string message);
    void RaiseUserEarnedReward(Reward reward);
};

class InterstitialAd : public AdObject {
public:
    using AdObject::AdObject;

    Event<AdObject&, const AdEventArgs&> OnAdLeavingApplication;

protected:
    void RaiseLeavingApplication();
};

class AdNetwork {
public:
    virtual ~AdNetwork() = default;

    virtual void SetRequestConfiguration(const RequestConfiguration& configuration) = 0;
    // Starts the network; `onComplete` runs on the main thread once it is ready.
    virtual void Initialize(std::function<void()> onComplete) = 0;
    virtual std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) = 0;
    virtual std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& adUnitId) = 0;

    // The world's frame step in seconds of its unscaled clock, from the AdSystem before
    // it delivers the event queue. Networks that keep time run on it, never on the wall
    // clock, so a headless run is as fast and as repeatable as its frames.
    virtual void Advance(float seconds) {}

    // The panel on screen, if any.
    virtual std::optional<AdPanel> ShownPanel() const { return std::nullopt; }
    // The panel's close button: the ad closes at once, a rewarded one without its reward.
    // False when no ad is on screen.
    virtual bool CloseEarly() { return false; }

    // The network in use: a house network with no failures unless replaced.
    static AdNetwork& Current();
    // Replaces the network in use; nullptr restores the default house network. Not owned.
    static void SetCurrent(AdNetwork* network);
};

} // namespace engine
