/*
 * Plays an ad network whose results are dictated by fields: an ad reads `loads` or `shows` at the
 * moment it is asked, and the calls made are logged as text in `calls`. State such as `_loaded`
 * changes at once, but events go through AdEventQueue, so handlers run only when the queue is
 * delivered. An outcome that is neither Succeed nor Fail raises nothing by itself; a load then
 * stays pending until FinishLoad or FailLoad is called. Ads keep a reference to their network,
 * which must outlive them.
 */
#include "engine/ads/ScriptedAdNetwork.h"

#include "engine/ads/AdEventQueue.h"

namespace engine {

namespace {
std::string Numbered(const char* what, int number) { return std::string(what) + " #" + std::to_string(number); }
} // namespace

ScriptedRewardedAd::ScriptedRewardedAd(ScriptedAdNetwork& network, int n, const std::string& unitId)
    : RewardedAd(unitId), number(n), _network(network) {}

void ScriptedRewardedAd::LoadAd(const AdRequest&) {
    _network.calls.push_back(Numbered("Load", number));
    // Cleared before the outcome is looked at, so a reload that fails or stays pending does not
    // leave the ad loaded from last time.
    _loaded = false;
    if (_network.loads == ScriptedOutcome::Succeed) FinishLoad();
    else if (_network.loads == ScriptedOutcome::Fail) FailLoad("scripted load failure");
}

void ScriptedRewardedAd::Show() {
    _network.calls.push_back(Numbered("Show", number));
    // A failed show returns before `_loaded` is cleared, so the ad can be shown again without a
    // new load. Whether the ad was loaded is not checked: the script alone decides.
    if (_network.shows == ScriptedOutcome::Fail) {
        FailShow("scripted show failure");
        return;
    }
    _loaded = false;
    if (_network.shows == ScriptedOutcome::Succeed) {
        Open();
        // The reward comes before the close, the same order as a house ad that ran to its end.
        EarnReward(1, "coins");
        Close();
    }
}

void ScriptedRewardedAd::FinishLoad() {
    _loaded = true;
    RaiseLoaded();
}

void ScriptedRewardedAd::FailLoad(const std::string& message) {
    _loaded = false;
    RaiseFailedToLoad(message);
}

void ScriptedRewardedAd::OnDestroy() { _network.calls.push_back(Numbered("Destroy", number)); }

ScriptedInterstitialAd::ScriptedInterstitialAd(ScriptedAdNetwork& network, int n, const std::string& unitId)
    : InterstitialAd(unitId), number(n), _network(network) {}

void ScriptedInterstitialAd::LoadAd(const AdRequest&) {
    _network.calls.push_back(Numbered("Load", number));
    _loaded = false;
    if (_network.loads == ScriptedOutcome::Succeed) FinishLoad();
    else if (_network.loads == ScriptedOutcome::Fail) FailLoad("scripted load failure");
}

void ScriptedInterstitialAd::Show() {
    _network.calls.push_back(Numbered("Show", number));
    // Cleared for every outcome, unlike the rewarded ad: a scripted failure uses the interstitial
    // up and raises no event.
    _loaded = false;
    if (_network.shows == ScriptedOutcome::Succeed) {
        Open();
        Close();
    }
}

void ScriptedInterstitialAd::FinishLoad() {
    _loaded = true;
    RaiseLoaded();
}

void ScriptedInterstitialAd::FailLoad(const std::string& message) {
    _loaded = false;
    RaiseFailedToLoad(message);
}

void ScriptedInterstitialAd::OnDestroy() { _network.calls.push_back(Numbered("Destroy", number)); }

void ScriptedAdNetwork::SetRequestConfiguration(const RequestConfiguration& c) {
    configuration = c;
    // The log holds only the number of test devices; the full request stays in `configuration`
    // until the next call replaces it.
    calls.push_back("Configure " + std::to_string(c.testDeviceIds.size()) + " devices");
}

void ScriptedAdNetwork::Initialize(std::function<void()> onComplete) {
    calls.push_back("Initialize");
    _pendingInitialize.push_back(std::move(onComplete));
    if (completeInitializeAtOnce) CompleteInitialize();
}

void ScriptedAdNetwork::CompleteInitialize() {
    // Callbacks are queued rather than called here, so even with `completeInitializeAtOnce` none
    // runs inside Initialize. Clearing the list afterwards keeps a second call from posting them
    // again.
    for (auto& done : _pendingInitialize)
        if (done) AdEventQueue::Shared().Post(std::move(done));
    _pendingInitialize.clear();
}

std::shared_ptr<RewardedAd> ScriptedAdNetwork::CreateRewardedAd(const std::string& adUnitId) {
    // Both kinds of ad draw from one counter, so a number in the log names a single ad: after
    // rewarded ad 4, an interstitial gets 5 and logs "Load #5".
    auto ad = std::make_shared<ScriptedRewardedAd>(*this, _nextNumber++, adUnitId);
    calls.push_back(Numbered("Create rewarded", ad->number));
    rewardedAds.push_back(ad);
    return ad;
}

std::shared_ptr<InterstitialAd> ScriptedAdNetwork::CreateInterstitialAd(const std::string& adUnitId) {
    auto ad = std::make_shared<ScriptedInterstitialAd>(*this, _nextNumber++, adUnitId);
    calls.push_back(Numbered("Create interstitial", ad->number));
    interstitialAds.push_back(ad);
    return ad;
}

std::vector<std::string> ScriptedAdNetwork::TakeCalls() {
    std::vector<std::string> taken;
    // The swap empties the log, so each take returns only the calls made since the one before.
    taken.swap(calls);
    return taken;
}

} // namespace engine
