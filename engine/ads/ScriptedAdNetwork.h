#pragma once
// An ad network for tests: loads and shows do what the script says, and a test raises any
// event of any ad itself, from whichever thread it likes. Every call the game makes is
// written to `calls` ("Initialize", "Configure 4 devices", "Create rewarded #1",
// "Load #1", "Show #1", "Destroy #2"). Ads are numbered from 1 in order of creation.
#include <memory>
#include <string>
#include <vector>

#include "engine/ads/AdNetwork.h"

namespace engine {

class ScriptedAdNetwork;

// What a load or a show does at once, from the calling thread.
enum class ScriptedOutcome {
    Wait,    // nothing: the test raises the outcome
    Succeed, // load: loaded. show: opening, reward (rewarded ads), closed
    Fail,    // load: failed to load. show: failed to show (rewarded ads)
};

class ScriptedRewardedAd final : public RewardedAd {
public:
    ScriptedRewardedAd(ScriptedAdNetwork& network, int number, const std::string& unitId);
    const int number;

    void LoadAd(const AdRequest& request) override;
    bool IsLoaded() const override { return _loaded && !IsDestroyed(); }
    void Show() override;

    // The outcomes, as the network would raise them. FinishLoad also makes the ad loaded.
    void FinishLoad();
    void FailLoad(const std::string& message);
    void Open() { RaiseOpening(); }
    void FailShow(const std::string& message) { RaiseFailedToShow(message); }
    void EarnReward(double amount, const std::string& type) { RaiseUserEarnedReward({amount, type}); }
    void Close() { RaiseClosed(); }

protected:
    void OnDestroy() override;

private:
    ScriptedAdNetwork& _network;
    std::atomic<bool> _loaded{false};
};

class ScriptedInterstitialAd final : public InterstitialAd {
public:
    ScriptedInterstitialAd(ScriptedAdNetwork& network, int number, const std::string& unitId);
    const int number;

    void LoadAd(const AdRequest& request) override;
    bool IsLoaded() const override { return _loaded && !IsDestroyed(); }
    void Show() override;

    void FinishLoad();
    void FailLoad(const std::string& message);
    void Open() { RaiseOpening(); }
    void Close() { RaiseClosed(); }
    void LeaveApplication() { RaiseLeavingApplication(); }

protected:
    void OnDestroy() override;

private:
    ScriptedAdNetwork& _network;
    std::atomic<bool> _loaded{false};
};

class ScriptedAdNetwork final : public AdNetwork {
public:
    ScriptedOutcome loads = ScriptedOutcome::Wait;
    ScriptedOutcome shows = ScriptedOutcome::Wait;
    bool completeInitializeAtOnce = true; // else CompleteInitialize() finishes it

    std::vector<std::string> calls;
    std::vector<std::shared_ptr<ScriptedRewardedAd>> rewardedAds;
    std::vector<std::shared_ptr<ScriptedInterstitialAd>> interstitialAds;
    RequestConfiguration configuration;

    void SetRequestConfiguration(const RequestConfiguration& configuration) override;
    void Initialize(std::function<void()> onComplete) override;
    std::shared_ptr<RewardedAd> CreateRewardedAd(const std::string& adUnitId) override;
    std::shared_ptr<InterstitialAd> CreateInterstitialAd(const std::string& adUnitId) override;

    // Queues the pending initialisation callbacks for the main thread.
    void CompleteInitialize();
    // Calls since the last TakeCalls, which empties the list.
    std::vector<std::string> TakeCalls();

private:
    friend class ScriptedRewardedAd;
    friend class ScriptedInterstitialAd;
    int _nextNumber = 1;
    std::vector<std::function<void()>> _pendingInitialize;
};

} // namespace engine
