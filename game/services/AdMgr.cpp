/*
 * Loads ads, shows them on request and passes their events to the listener of the last request.
 * Init fills the unit id table and starts the network, whose ready callback creates the four
 * rewarded ads and the interstitial. ShowAd stores the type and listener that the event handlers
 * read later. New loads start from the closing handlers, from ShowAd when a rewarded slot is not
 * ready, and from the timed retry. Callbacks hold only a weak link to the manager, so one that
 * arrives after its destruction does nothing.
 */
#include "game/services/AdMgr.h"

#include <charconv>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Text.h"
#include "engine/scene/World.h"
#include "game/services/BuildSettings.h"

#if defined(__APPLE__)
#include <TargetConditionals.h>
#endif

namespace {

enum class AdPlatform { Android, Ios, Other };

// __APPLE__ is defined on macOS too, so TARGET_OS_IPHONE is needed to tell the two apart; a Mac
// build ends up as Other.
constexpr AdPlatform kPlatform =
#if defined(__ANDROID__)
    AdPlatform::Android;
#elif defined(__APPLE__) && TARGET_OS_IPHONE
    AdPlatform::Ios;
#else
    AdPlatform::Other;
#endif

constexpr float kRetrySeconds = 2.0f;

// Works on the number because a type may have been cast from an int: 0 and 5 are both refused.
bool IsRewarded(AdType type) { return int(type) >= 1 && int(type) <= 4; }
// RewardRevive is 3 and gives slot 2; FullScreen gives -1, which must not be used to index the
// slot arrays.
int SlotIndex(AdType type) { return IsRewarded(type) ? int(type) - 1 : -1; }

// A double as the log prints it: the shortest text that reads back as the same value.
std::string DoubleText(double value) {
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // to_chars writes no terminating zero, so the string is built from the range up to end. 0.1
    // gives "0.1", where the std::to_string fallback would give "0.100000".
    return ec == std::errc() ? std::string(buffer, end) : std::to_string(value);
}

// Android gets four entries, the simulator and three phones; every other platform gets two.
std::vector<std::string> TestDeviceIds() {
    std::vector<std::string> ids = {"SIMULATOR"};
    if (kPlatform == AdPlatform::Android)
        for (const char* id : BuildSettings::AndroidTestDeviceIds) ids.push_back(id);
    else
        ids.push_back(BuildSettings::OtherTestDeviceId);
    return ids;
}

} // namespace

// The shared cell holds just the address of the manager and does not own it. This object keeps the
// only lasting strong reference, so resetting it in the destructor makes every weak copy expire.
AdMgr::AdMgr() : _self(std::make_shared<AdMgr*>(this)) {}

AdMgr::~AdMgr() {
    // Events still on their way find no manager.
    _self.reset();
}

void AdMgr::Init() {
    _debug = false;
    _debugDevice = false;

    // Assigned, not added: a second Init refills the table instead of tripping on its keys.
    auto fill = [this](const char* fullScreen, const char* draw, const char* skill, const char* revive,
                       const char* treble) {
        adParams[AdType::FullScreen] = fullScreen;
        adParams[AdType::RewardDraw] = draw;
        adParams[AdType::RewardSkill] = skill;
        adParams[AdType::RewardRevive] = revive;
        adParams[AdType::RewardTreble] = treble;
    };
    if (kPlatform == AdPlatform::Android) {
        if (_debug) {
            engine::Log::Info("RRR 111");
            const char* r = BuildSettings::AndroidTestRewardedUnitId;
            fill(BuildSettings::AndroidTestInterstitialUnitId, r, r, r, r);
        } else {
            engine::Log::Info("RRR 222");
            fill(BuildSettings::AndroidInterstitialUnitId, BuildSettings::AndroidRewardedDrawUnitId,
                 BuildSettings::AndroidRewardedSkillUnitId, BuildSettings::AndroidRewardedReviveUnitId,
                 BuildSettings::AndroidRewardedTrebleUnitId);
        }
    } else if (kPlatform == AdPlatform::Ios) {
        if (_debug) {
            engine::Log::Info("RRR 333");
            const char* r = BuildSettings::IosTestRewardedUnitId;
            fill(BuildSettings::IosTestInterstitialUnitId, r, r, r, r);
        } else {
            engine::Log::Info("RRR 444");
            fill(BuildSettings::IosInterstitialUnitId, BuildSettings::IosRewardedDrawUnitId,
                 BuildSettings::IosRewardedSkillUnitId, BuildSettings::IosRewardedReviveUnitId,
                 BuildSettings::IosRewardedTrebleUnitId);
        }
    } else {
        fill("", "", "", "", "");
    }

    engine::AdNetwork& network = engine::AdNetwork::Current();
    if (_debugDevice) {
        engine::RequestConfiguration configuration;
        configuration.childDirectedTreatment = engine::ChildDirectedTreatment::Unspecified;
        configuration.testDeviceIds = TestDeviceIds();
        network.SetRequestConfiguration(configuration);
    }
    // Captured weakly instead of `this`, because the network may report readiness after the
    // manager is gone.
    std::weak_ptr<AdMgr*> self = _self;
    network.Initialize([self] {
        if (auto mgr = self.lock()) (*mgr)->OnNetworkInitialized();
    });
}

void AdMgr::OnNetworkInitialized() {
    engine::Log::Info("AdMgr init....");
    for (AdType type : {AdType::RewardDraw, AdType::RewardSkill, AdType::RewardRevive, AdType::RewardTreble})
        LoadRewardedSlot(type);
    CreateAndLoadInterstitiaAd();
}

// `type` must be a rewarded one, as the index is not checked here. Clearing the failure mark tells
// a retry still on its way that the slot holds a fresh ad. When no ad could be created the slot
// stays empty, and the next ShowAd for it tries again.
void AdMgr::LoadRewardedSlot(AdType type) {
    const int index = SlotIndex(type);
    _rewardedAds[index] = CreateAndLoadRewardedAd(AdParam(type));
    _rewardedFailed[index] = false;
}

const std::string& AdMgr::AdParam(AdType adType) const {
    // Static so that the returned reference stays valid for a type without an entry.
    static const std::string none;
    auto it = adParams.find(adType);
    return it == adParams.end() ? none : it->second;
}

const engine::RewardedAd* AdMgr::RewardedAdAt(int index) const {
    return index >= 0 && index < int(_rewardedAds.size()) ? _rewardedAds[index].get() : nullptr;
}

std::shared_ptr<engine::RewardedAd> AdMgr::CreateAndLoadRewardedAd(const std::string& adUnitId) {
    std::shared_ptr<engine::RewardedAd> ad = engine::AdNetwork::Current().CreateRewardedAd(adUnitId);
    if (!ad) {
        engine::Log::Error("AdMgr: the ad network made no rewarded ad for \"" + adUnitId + "\"");
        return nullptr;
    }
    std::weak_ptr<AdMgr*> self = _self;
    // Binds a handler to the manager, if it is still there when the event arrives.
    auto bind = [self](auto handler) {
        // Generic in `args` because the handlers take different argument types: plain events,
        // errors and rewards. One binder therefore serves all six events.
        return [self, handler](engine::AdObject& sender, const auto& args) {
            if (auto mgr = self.lock()) ((*mgr)->*handler)(sender, args);
        };
    };
    ad->OnAdLoaded.AddListener(bind(&AdMgr::HandleRewardedAdLoaded));
    ad->OnAdFailedToLoad.AddListener(bind(&AdMgr::HandleRewardedAdFailedToLoad));
    ad->OnAdOpening.AddListener(bind(&AdMgr::HandleRewardedAdOpening));
    ad->OnAdFailedToShow.AddListener(bind(&AdMgr::HandleRewardedAdFailedToShow));
    ad->OnUserEarnedReward.AddListener(bind(&AdMgr::HandleUserEarnedReward));
    ad->OnAdClosed.AddListener(bind(&AdMgr::HandleRewardedAdClosed));
    // Comes after the listeners are attached, so no outcome of the load can be missed.
    ad->LoadAd(engine::AdRequest{});
    return ad;
}

void AdMgr::CreateAndLoadInterstitiaAd() {
    // The old ad is told to release itself before the pointer to it is overwritten.
    if (_interstitialAd) _interstitialAd->Destroy();
    _interstitialAd = engine::AdNetwork::Current().CreateInterstitialAd(AdParam(AdType::FullScreen));
    if (!_interstitialAd) {
        engine::Log::Error("AdMgr: the ad network made no interstitial");
        return;
    }
    std::weak_ptr<AdMgr*> self = _self;
    auto bind = [self](auto handler) {
        return [self, handler](engine::AdObject& sender, const auto& args) {
            if (auto mgr = self.lock()) ((*mgr)->*handler)(sender, args);
        };
    };
    _interstitialAd->OnAdLoaded.AddListener(bind(&AdMgr::HandleOnAdLoaded));
    _interstitialAd->OnAdFailedToLoad.AddListener(bind(&AdMgr::HandleOnAdFailedToLoad));
    _interstitialAd->OnAdOpening.AddListener(bind(&AdMgr::HandleOnAdOpened));
    _interstitialAd->OnAdClosed.AddListener(bind(&AdMgr::HandleOnAdClosed));
    _interstitialAd->OnAdLeavingApplication.AddListener(bind(&AdMgr::HandleOnAdLeavingApplication));
    _interstitialAd->LoadAd(engine::AdRequest{});
}

void AdMgr::ShowAd(AdType adType, IAdResultListener* adResultListener) {
    // Refused before anything is stored, so a bad type leaves the previous request and its
    // listener in force.
    if (adType != AdType::FullScreen && !IsRewarded(adType)) {
        engine::Log::Error(engine::Cat("AdMgr: no ad slot for type ", int(adType)));
        return;
    }
    // Stored even if no ad turns out to be ready: a rewarded type here is what permits retries
    // after the load started below fails.
    _adShowType = adType;
    _adResultListener = adResultListener;
    // A cross-cast from the listener interface to the component base. It yields null for a null
    // listener as well as for one that is no component.
    auto* screen = dynamic_cast<engine::Component*>(adResultListener);
    _adResultListenerScreen = screen;
    // An empty handle alone could mean either "never a component" or "destroyed since". This flag
    // keeps the two apart for Notify.
    _listenerIsScreen = screen != nullptr;

    if (adType == AdType::FullScreen) {
        if (_interstitialAd && _interstitialAd->IsLoaded()) _interstitialAd->Show();
        return;
    }
    const int index = SlotIndex(adType);
    engine::Log::Info(engine::Cat("Show Ad! Index:", index, " AdType:", AdTypeName(adType)));
    if (_rewardedAds[index] && _rewardedAds[index]->IsLoaded()) {
        _rewardedAds[index]->Show();
        return;
    }
    // Also reached while an earlier load is still running. The new ad takes over the slot, and a
    // late failure of the old one is ignored because its sender no longer matches.
    LoadRewardedSlot(adType);
}

void AdMgr::Notify(void (IAdResultListener::*what)()) {
    if (!_adResultListener) return;
    // Must come before the call, since the raw listener pointer is not cleared when its screen is
    // destroyed.
    if (_listenerIsScreen && !_adResultListenerScreen) return; // its screen is gone
    (_adResultListener->*what)();
}

// --- Rewarded ---

void AdMgr::HandleRewardedAdLoaded(engine::AdObject&, const engine::AdEventArgs&) {
    engine::Log::Info("AdMgr HandleRewardedAdLoaded event received");
}

void AdMgr::HandleRewardedAdFailedToLoad(engine::AdObject& sender, const engine::AdErrorEventArgs& args) {
    engine::Log::Info("AdMgr HandleRewardedAdFailedToLoad event received with message: " + args.message);
    // The failure belongs to the slot that holds the ad. An ad no slot holds any more was
    // replaced by a newer load, which reports for itself: retrying it too would start a
    // second chain of loads for one slot.
    for (int index = 0; index < int(_rewardedAds.size()); ++index)
        if (_rewardedAds[index].get() == &sender) {
            // Marked even if no retry gets scheduled, because a retry already on its way reads
            // this mark when it fires.
            _rewardedFailed[index] = true;
            RetryRewardedLoad(index);
            return;
        }
}

void AdMgr::RetryRewardedLoad(int index) {
    // Retries run only while the last request was for a rewarded ad: nothing is retried
    // before the first request, nor after the interstitial was asked for.
    if (!IsRewarded(_adShowType)) return;
    if (!_rewardedRetry[index].expired()) return; // this slot's retry is already on its way
    engine::World* world = engine::World::Current();
    if (!world) {
        engine::Log::Warning("AdMgr: no world to time the retry of a rewarded load in");
        return;
    }
    // The delayed call owns the token and the slot only watches it. If the call is discarded
    // without running, the token dies with it and the slot can schedule again.
    auto token = std::make_shared<bool>(false);
    _rewardedRetry[index] = token;
    std::weak_ptr<AdMgr*> self = _self;
    // Say slot 2 fails at 0 s and ShowAd reloads it at 1 s: the mark is cleared, and the call at 2
    // s loads nothing. If that reload fails at 1.5 s, no second retry is scheduled, but the mark
    // is set again and the call at 2 s loads AdType(3), RewardRevive.
    world->Sequence().Delay(kRetrySeconds, nullptr, [self, index, token] {
        auto mgr = self.lock();
        if (!mgr) return;
        AdMgr& m = **mgr;
        // This call still holds the token while it runs, so the slot would count as having a retry
        // pending. Resetting it first lets a failure of the load below schedule the next one.
        if (m._rewardedRetry[index].lock() == token) m._rewardedRetry[index].reset();
        // A request may have put a fresh ad into the slot meanwhile; that one is left to load.
        if (m._rewardedFailed[index]) m.LoadRewardedSlot(AdType(index + 1));
    });
}

void AdMgr::HandleRewardedAdOpening(engine::AdObject&, const engine::AdEventArgs&) {
    engine::Log::Info("AdMgr HandleRewardedAdOpening event received");
    Notify(&IAdResultListener::OnAdShow);
}

void AdMgr::HandleRewardedAdFailedToShow(engine::AdObject&, const engine::AdErrorEventArgs& args) {
    engine::Log::Info("AdMgr HandleRewardedAdFailedToShow event received with message: " + args.message);
    Notify(&IAdResultListener::OnAdFailed);
}

void AdMgr::HandleUserEarnedReward(engine::AdObject&, const engine::Reward& args) {
    engine::Log::Info("AdMgr HandleRewardedAdRewarded event received for " + DoubleText(args.amount) + " " +
                      args.type);
    Notify(&IAdResultListener::OnAdCompleted);
}

void AdMgr::HandleRewardedAdClosed(engine::AdObject&, const engine::AdEventArgs&) {
    engine::Log::Info(engine::Cat("AdMgr HandleRewardedAdClosed event received. ShowType:", AdTypeName(_adShowType),
                                  " ", AdParam(_adShowType), " Index:", SlotIndex(_adShowType)));
    // The slot is refilled before the listener hears of the closing, so a ShowAd made from
    // OnAdClosed meets the new ad, not the used one.
    if (IsRewarded(_adShowType)) LoadRewardedSlot(_adShowType);
    Notify(&IAdResultListener::OnAdClosed);
}

// --- Interstitial ---

void AdMgr::HandleOnAdLoaded(engine::AdObject&, const engine::AdEventArgs&) {
    engine::Log::Info("AdMgr HandleAdLoaded event received");
}

// Unlike a rewarded failure, this one is passed to the listener at once and no retry is timed.
void AdMgr::HandleOnAdFailedToLoad(engine::AdObject&, const engine::AdErrorEventArgs& args) {
    engine::Log::Info("AdMgr HandleFailedToReceiveAd event received with message: " + args.message);
    Notify(&IAdResultListener::OnAdFailed);
}

void AdMgr::HandleOnAdOpened(engine::AdObject&, const engine::AdEventArgs&) {
    engine::Log::Info("AdMgr HandleAdOpened event received");
    Notify(&IAdResultListener::OnAdShow);
}

void AdMgr::HandleOnAdClosed(engine::AdObject&, const engine::AdEventArgs&) {
    engine::Log::Info("AdMgr HandleAdClosed event received");
    // Replaced first, so a listener that reacts by asking again finds the next interstitial in
    // place. An interstitial earns no reward, and its closing is what counts as completion.
    CreateAndLoadInterstitiaAd();
    Notify(&IAdResultListener::OnAdCompleted);
}

void AdMgr::HandleOnAdLeavingApplication(engine::AdObject&, const engine::AdEventArgs&) {
    engine::Log::Info("AdMgr HandleAdLeavingApplication event received");
}
