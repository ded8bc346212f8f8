#pragma once
// The game's one door to the ad network. It keeps a rewarded ad loaded for each rewarded
// purpose and one interstitial, shows them when a screen asks, and tells the screen that
// asked last what happened, through IAdResultListener.
//
// What a screen can count on:
// - One listener at a time: every ShowAd replaces it (also with none). Later events of any
//   ad go to it for as long as its screen exists; once the screen is destroyed they are
//   dropped. A listener that is a component is watched through a handle; other listeners
//   must outlive their requests.
// - Rewarded: OnAdShow when it opens, OnAdCompleted when the reward is earned, OnAdClosed
//   when it is dismissed (by then the slot is loading its next ad); OnAdFailed when it
//   cannot be shown. Closed early: OnAdShow, OnAdClosed.
// - Interstitial: OnAdShow when it opens, OnAdCompleted when it closes; OnAdFailed when it
//   fails to load.
// - An ad that is not loaded when asked for reports nothing (a rewarded slot starts a new
//   load): the player asks again.
// - A rewarded slot whose ad fails to load loads again 2 s later, and so on for as long as
//   the last request is for a rewarded ad. Each slot retries only its own ad, with one
//   retry on its way at a time; an ad that has been replaced in its slot is not retried.
// - Every call arrives on the main thread: the network's events are handed over by the
//   engine's AdSystem before they reach the handlers below.
//
// The ads come from engine::AdNetwork::Current() at the moment they are created: the house
// network on a desktop, a scripted one in tests.
#include <array>
#include <map>
#include <memory>
#include <string>

#include "engine/ads/AdNetwork.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "game/core/SingletonProvider.h"
#include "game/services/AdType.h"
#include "game/services/IAdResultListener.h"

class AdMgr : public SingletonProvider<AdMgr> {
public:
    AdMgr();
    ~AdMgr();
    AdMgr(const AdMgr&) = delete;
    AdMgr& operator=(const AdMgr&) = delete;

    // Picks the unit ids of the platform and starts the network; the ads are created once
    // the network is ready. Once per process at boot; a later call picks the ids again and
    // restarts on the current network.
    void Init();
    bool IsDebug() const { return _debug; }
    // `adResultListener` may be null.
    void ShowAd(AdType adType, IAdResultListener* adResultListener);

    // Network events of rewarded ads.
    void HandleRewardedAdLoaded(engine::AdObject& sender, const engine::AdEventArgs& args);
    void HandleRewardedAdFailedToLoad(engine::AdObject& sender, const engine::AdErrorEventArgs& args);
    void HandleRewardedAdOpening(engine::AdObject& sender, const engine::AdEventArgs& args);
    void HandleRewardedAdFailedToShow(engine::AdObject& sender, const engine::AdErrorEventArgs& args);
    void HandleUserEarnedReward(engine::AdObject& sender, const engine::Reward& args);
    void HandleRewardedAdClosed(engine::AdObject& sender, const engine::AdEventArgs& args);
    // Network events of the interstitial.
    void HandleOnAdLoaded(engine::AdObject& sender, const engine::AdEventArgs& args);
    void HandleOnAdFailedToLoad(engine::AdObject& sender, const engine::AdErrorEventArgs& args);
    void HandleOnAdOpened(engine::AdObject& sender, const engine::AdEventArgs& args);
    void HandleOnAdClosed(engine::AdObject& sender, const engine::AdEventArgs& args);
    void HandleOnAdLeavingApplication(engine::AdObject& sender, const engine::AdEventArgs& args);

    // Read-only views for tests and tools.
    const std::string& AdParam(AdType adType) const;
    const engine::RewardedAd* RewardedAdAt(int index) const;
    const engine::InterstitialAd* CurrentInterstitial() const { return _interstitialAd.get(); }
    AdType LastShowType() const { return _adShowType; }

private:
    std::shared_ptr<engine::RewardedAd> CreateAndLoadRewardedAd(const std::string& adUnitId);
    void CreateAndLoadInterstitiaAd();
    void OnNetworkInitialized();
    // Puts a new, loading ad into the slot of a rewarded type.
    void LoadRewardedSlot(AdType type);
    // After a load of the slot's own ad failed: one timed retry per slot at a time.
    void RetryRewardedLoad(int index);
    // Calls `what` on the listener unless there is none or its screen is gone.
    void Notify(void (IAdResultListener::*what)());

    std::map<AdType, std::string> adParams;
    bool _debug = false;
    bool _debugDevice = false;
    std::array<std::shared_ptr<engine::RewardedAd>, 4> _rewardedAds;
    // Per rewarded slot: whether the ad it holds failed to load, and the timed retry on its
    // way, if any (the token lives as long as the retry can still fire).
    std::array<bool, 4> _rewardedFailed{};
    std::array<std::weak_ptr<bool>, 4> _rewardedRetry;
    std::shared_ptr<engine::InterstitialAd> _interstitialAd;
    IAdResultListener* _adResultListener = nullptr;
    engine::Handle<engine::Component> _adResultListenerScreen; // the listener as a component
    bool _listenerIsScreen = false;                            // whether it is one
    AdType _adShowType = AdType::FullScreen;

    // Handlers and timed retries reach the manager through this, so none outlives it.
    std::shared_ptr<AdMgr*> _self;
};
