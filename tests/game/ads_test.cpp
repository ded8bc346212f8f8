// The ad service as the screens see it, on the scripted network and on the house network.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/ads/AdEventQueue.h"
#include "engine/ads/HouseAdNetwork.h"
#include "engine/ads/ScriptedAdNetwork.h"
#include "engine/scene/World.h"
#include "game/services/AdMgr.h"
#include "game/services/BuildSettings.h"
#include "support/LogCapture.h"

namespace {

using Strings = std::vector<std::string>;

// A screen that asked for an ad: writes down what it hears and on which thread.
class ListenerScreen : public engine::Component, public IAdResultListener {
public:
    std::vector<std::string> heard;
    // Grows in step with `heard`, one id per call, so a test can check the thread of each event.
    std::vector<std::thread::id> threads;
    // Both run inside the listener call, after the event is already in `heard`. A test uses them
    // to look at the ad service at that very moment, which a check after the frame could not do.
    std::function<void()> onClosed, onCompleted;
    // Not owned. When set, it must stay alive for as long as the screen can still be called.
    Strings* alsoTo = nullptr; // a journal that outlives the screen

    void OnAdShow() override { Note("Show"); }
    void OnAdCompleted() override {
        Note("Completed");
        if (onCompleted) onCompleted();
    }
    void OnAdFailed() override { Note("Failed"); }
    void OnAdClosed() override {
        Note("Closed");
        if (onClosed) onClosed();
    }

private:
    // Each of the four events passes through here, so `heard` keeps them in the order of arrival.
    void Note(const char* what) {
        heard.push_back(what);
        if (alsoTo) alsoTo->push_back(what);
        threads.push_back(std::this_thread::get_id());
    }
};

// Runs AdMgr against a network that does only what the test tells it. `mgr` is declared after
// `network` and `world`, so it is destroyed before them. Tests raise events on the ads themselves
// and then step the world, because the listener hears nothing until a frame hands the queue over.
struct AdsTest : ::testing::Test {
    engine::AssetReader assets{"/nonexistent"};
    engine::ComponentRegistry registry;
    engine::World world{assets, registry};
    engine::AdSystem adSystem;
    engine::ScriptedAdNetwork network;
    testsupport::LogCapture log;
    AdMgr mgr;
    ListenerScreen* screen = nullptr;

    // The event queue and the current network are shared by the whole process. The queue is
    // emptied first so that events left by an earlier test cannot reach this one, and the network
    // is set before any test calls `mgr.Init()`.
    AdsTest() {
        engine::AdEventQueue::Shared().Clear();
        engine::AdNetwork::SetCurrent(&network);
        world.AddSystem(&adSystem);
        screen = world.CreateObject("ReviveUI")->AddComponent<ListenerScreen>();
    }
    // The body runs before the members are destroyed. `adSystem` goes before `world`, so it is
    // taken out of the world here, and the shared network pointer is cleared before `network`
    // itself dies.
    ~AdsTest() override {
        world.RemoveSystem(&adSystem);
        engine::AdNetwork::SetCurrent(nullptr);
        engine::AdEventQueue::Shared().Clear();
    }

    // The small slack absorbs float rounding in the summed time, which could otherwise add a
    // frame. Run(0.2f) steps at t = 0 and t = 0.1 and stops at 0.2, so it makes two frames.
    void Run(float seconds, float step = 0.1f) {
        for (float t = 0; t < seconds - 1e-4f; t += step) world.Step(step);
    }
    // Init with loads that succeed: five ads (rewarded #1..#4, interstitial #5), all loaded.
    void InitLoaded() {
        network.loads = engine::ScriptedOutcome::Succeed;
        mgr.Init();
        Run(0.2f);
        // From here on a new load stays pending until the test finishes or fails it, so a reload
        // seen in a test never completes by itself.
        network.loads = engine::ScriptedOutcome::Wait;
        // Taking the calls also empties the list, so each test compares just the calls made after
        // the set-up.
        network.TakeCalls();
    }
    // Looks an ad up by its number, not its position: rewarded and interstitial ads share one
    // count. With #5 an interstitial, the fifth rewarded ad is #6. An unknown number throws, so
    // the test stops there instead of using a missing ad.
    engine::ScriptedRewardedAd& Rewarded(int number) {
        for (auto& ad : network.rewardedAds)
            if (ad->number == number) return *ad;
        throw std::runtime_error("no rewarded ad #" + std::to_string(number));
    }
    // Replaced ads stay in the network's list, so this is the total ever created, not the number
    // of slots in use.
    int RewardedCreated() const { return int(network.rewardedAds.size()); }
};

TEST_F(AdsTest, InitOnADesktopUsesEmptyUnitsAndCreatesTheAdsOnceTheNetworkIsReady) {
    // Holds the network's start-up open until CompleteInitialize(), so the frames in between can
    // show that no ad is created too early.
    network.completeInitializeAtOnce = false;
    mgr.Init();
    Run(0.5f);
    EXPECT_EQ(network.TakeCalls(), Strings{"Initialize"}) << "no ad before the network is ready";
    network.CompleteInitialize();
    Run(0.1f);
    EXPECT_TRUE(log.Contains("[I] AdMgr init...."));
    // The order fixes the numbers the other tests rely on: slots 0 to 3 hold rewarded #1 to #4,
    // and the interstitial is #5.
    EXPECT_EQ(network.TakeCalls(),
              (Strings{"Create rewarded #1", "Load #1", "Create rewarded #2", "Load #2", "Create rewarded #3", "Load #3",
                       "Create rewarded #4", "Load #4", "Create interstitial #5", "Load #5"}));
    for (AdType type : {AdType::FullScreen, AdType::RewardDraw, AdType::RewardSkill, AdType::RewardRevive,
                        AdType::RewardTreble})
        EXPECT_EQ(mgr.AdParam(type), "") << AdTypeName(type);
    EXPECT_FALSE(mgr.IsDebug());

    // A second Init (a second boot in one process) refills the table and starts again.
    network.completeInitializeAtOnce = true;
    mgr.Init();
    Run(0.1f);
    EXPECT_EQ(log.CountLevel('E'), 0);
    // One Initialize, one Destroy, and a Create and a Load for each of five ads: 1 + 1 + 10 = 12.
    // The old rewarded ads add no Destroy of their own.
    EXPECT_EQ(network.TakeCalls().size(), 12u) << "Initialize, the old interstitial destroyed, five new ads";
    EXPECT_EQ(mgr.CurrentInterstitial(), network.interstitialAds.back().get());
    EXPECT_EQ(network.interstitialAds.front()->IsDestroyed(), true) << "the old interstitial is released";
}

TEST_F(AdsTest, RewardedAdReportsShowCompletedClosedAndTheSlotReloadsBeforeTheClose) {
    InitLoaded();
    bool reloadingAtClose = false;
    // Evaluated while the Closed call is still running. By then slot 2 must hold the new ad #6 in
    // place of #3. Looking after the frame would show the same slot, but not which came first.
    screen->onClosed = [&] {
        const engine::RewardedAd* slot = mgr.RewardedAdAt(2);
        reloadingAtClose = slot == network.rewardedAds.back().get() && slot != &Rewarded(3) &&
                           network.calls == Strings{"Create rewarded #6", "Load #6"};
    };
    mgr.ShowAd(AdType::RewardRevive, screen);
    EXPECT_TRUE(log.Contains("[I] Show Ad! Index:2 AdType:RewardRevive"));
    // Emptying the list here matters for the callback above, which expects the reload's two calls
    // and nothing before them.
    EXPECT_EQ(network.TakeCalls(), Strings{"Show #3"});

    // These calls only put events in the queue; the next Run() delivers them in the order raised.
    Rewarded(3).Open();
    Rewarded(3).EarnReward(2.5, "coins");
    Rewarded(3).Close();
    EXPECT_TRUE(screen->heard.empty()) << "nothing reaches a screen outside the frame's hand-over";
    Run(0.1f);
    EXPECT_EQ(screen->heard, (Strings{"Show", "Completed", "Closed"}));
    EXPECT_TRUE(reloadingAtClose);
    EXPECT_TRUE(log.Contains("[I] AdMgr HandleRewardedAdRewarded event received for 2.5 coins"));
    EXPECT_TRUE(log.Contains("[I] AdMgr HandleRewardedAdClosed event received. ShowType:RewardRevive  Index:2"));
}

TEST_F(AdsTest, ClosingEarlyGivesShowAndClosedWithoutCompleted) {
    InitLoaded();
    mgr.ShowAd(AdType::RewardSkill, screen);
    Rewarded(2).Open();
    // No reward was earned before this close. A missing Completed is how a screen can tell an ad
    // closed early from one watched to its end.
    Rewarded(2).Close();
    Run(0.1f);
    EXPECT_EQ(screen->heard, (Strings{"Show", "Closed"}));
}

TEST_F(AdsTest, ShowFailureReportsFailed) {
    InitLoaded();
    // The ad itself is loaded, so the request gets as far as the show and fails there. The
    // listener then hears Failed alone, with no Show or Closed around it.
    network.shows = engine::ScriptedOutcome::Fail;
    mgr.ShowAd(AdType::RewardTreble, screen);
    Run(0.1f);
    EXPECT_EQ(screen->heard, Strings{"Failed"});
    EXPECT_TRUE(log.Contains("[I] AdMgr HandleRewardedAdFailedToShow event received with message: scripted show failure"));
}

TEST_F(AdsTest, RequestForANotLoadedRewardedAdIsDroppedAndTheSlotLoadsAgain) {
    mgr.Init();
    Run(0.1f); // five ads, all still loading
    network.TakeCalls();
    mgr.ShowAd(AdType::RewardDraw, screen);
    EXPECT_TRUE(log.Contains("[I] Show Ad! Index:0 AdType:RewardDraw"));
    // Asking for a rewarded ad that is not loaded replaces it at once. Five ads exist already, so
    // the replacement is #6, and no Show call is made for either ad.
    EXPECT_EQ(network.TakeCalls(), (Strings{"Create rewarded #6", "Load #6"}));
    EXPECT_EQ(mgr.RewardedAdAt(0), network.rewardedAds.back().get());
    EXPECT_FALSE(network.rewardedAds.front()->IsDestroyed()) << "the old ad is dropped, not destroyed";
    // Time passes to make sure the dropped request does not come back later as an event.
    Run(1.0f);
    EXPECT_TRUE(screen->heard.empty());

    // Before the network is ready the slot is simply filled on request.
    AdMgr fresh;
    // With start-up held open, this second manager has created no ads. Its request fills slot 3
    // and leaves slot 0 null, so a slot can be empty before the network is ready.
    network.completeInitializeAtOnce = false;
    fresh.Init();
    fresh.ShowAd(AdType::RewardTreble, screen);
    EXPECT_EQ(fresh.RewardedAdAt(3), network.rewardedAds.back().get());
    EXPECT_EQ(fresh.RewardedAdAt(0), nullptr);
}

TEST_F(AdsTest, RewardedLoadFailuresAreRetriedEveryTwoSecondsWhileTheLastRequestIsRewarded) {
    network.loads = engine::ScriptedOutcome::Fail;
    mgr.Init();
    // Long enough for two retries at 2 s each. None comes, because no rewarded ad has been
    // requested yet.
    Run(5.0f);
    EXPECT_EQ(RewardedCreated(), 4) << "failures before any request are not retried";

    // Loads no longer fail by themselves, so the test picks the moment each 2 s wait begins.
    network.loads = engine::ScriptedOutcome::Wait;
    mgr.ShowAd(AdType::RewardSkill, screen); // slot 1 failed: a new load
    EXPECT_EQ(RewardedCreated(), 5);
    network.rewardedAds.back()->FailLoad("no fill");
    Run(1.9f);
    EXPECT_EQ(RewardedCreated(), 5);
    // Brings the time since the failure to 2.2 s. The extra over 2 s leaves room for the frame
    // that delivers the failure and the one that starts the retry.
    Run(0.3f);
    EXPECT_EQ(RewardedCreated(), 6);
    EXPECT_EQ(mgr.RewardedAdAt(1), network.rewardedAds.back().get()) << "the retry goes into the slot of the type";
    network.rewardedAds.back()->FailLoad("no fill");
    Run(2.3f);
    EXPECT_EQ(RewardedCreated(), 7) << "and again after its own failure";
    EXPECT_TRUE(screen->heard.empty()) << "load failures of rewarded ads are not reported";

    // Each failure reads the last requested type afresh: after an interstitial request
    // the retries stop.
    mgr.ShowAd(AdType::FullScreen, screen);
    // The interstitial request changed the last requested type, so this rewarded failure starts no
    // retry. The 6 s that follow would have held at least two.
    network.rewardedAds.back()->FailLoad("no fill");
    Run(6.0f);
    EXPECT_EQ(RewardedCreated(), 7);
}

TEST_F(AdsTest, EveryFailingSlotRetriesItselfWithOneRetryOnItsWayAtATime) {
    network.loads = engine::ScriptedOutcome::Fail; // no load ever succeeds
    mgr.Init();
    Run(0.2f);
    ASSERT_EQ(RewardedCreated(), 4);
    // The player asks for every rewarded ad, and for the draw twice.
    for (AdType type : {AdType::RewardDraw, AdType::RewardSkill, AdType::RewardRevive, AdType::RewardTreble})
        mgr.ShowAd(type, screen);
    // The four replacement ads have failed by now, and each slot is waiting for its 2 s retry.
    Run(0.5f);
    // Puts one more failing ad into slot 0 while a retry is pending. If that failure started a
    // second chain, slot 0 would count more loads than the others.
    mgr.ShowAd(AdType::RewardDraw, screen); // while slot 0's retry is on its way

    // Every ad that goes into a slot is seen there: count them per slot.
    std::array<int, 4> loads{};
    // Starts from the ads in the slots now, so the loads caused by the requests above are not
    // counted. A changed pointer then means a new ad, since the network keeps the old ones and
    // their addresses are not reused.
    std::array<const engine::RewardedAd*, 4> seen{};
    for (int i = 0; i < 4; ++i) seen[i] = mgr.RewardedAdAt(i);
    const int createdBefore = RewardedCreated();
    for (int frame = 0; frame < 90; ++frame) {
        // The slots are compared after each single frame, so no replacement can hide behind a
        // later one. The period is 2.1 s, the 2 s wait plus the frame that delivers the failure; a
        // fifth retry would fall at 10.0 s, after the 9 s watched.
        world.Step(0.1f);
        for (int i = 0; i < 4; ++i)
            if (mgr.RewardedAdAt(i) != seen[i]) ++loads[i], seen[i] = mgr.RewardedAdAt(i);
    }
    // 9 s, at one retry per slot 2 s after each failure: retries at 1.6, 3.7, 5.8 and 7.9 s.
    EXPECT_EQ(loads, (std::array<int, 4>{4, 4, 4, 4})) << "each slot retries itself, and one chain per slot";
    // Four slots with four retries each give 16. Comparing this total with the counts per slot
    // shows that each new ad ended up in a slot.
    EXPECT_EQ(RewardedCreated() - createdBefore, 16) << "no load goes elsewhere than its own slot";
    EXPECT_TRUE(screen->heard.empty());
}

TEST_F(AdsTest, InterstitialReportsShowThenCompletedAndReloadsOnClose) {
    InitLoaded();
    bool reloadedBeforeCompleted = false;
    // An interstitial's close reaches the listener as Completed, not Closed. At that moment the
    // old ad must already be destroyed and the next one loading.
    screen->onCompleted = [&] {
        reloadedBeforeCompleted = network.calls == Strings{"Destroy #5", "Create interstitial #6", "Load #6"};
    };
    mgr.ShowAd(AdType::FullScreen, screen);
    EXPECT_EQ(network.TakeCalls(), Strings{"Show #5"});
    network.interstitialAds[0]->Open();
    // Leaving the application adds a log line but no listener event, so the screen still hears two
    // events in all.
    network.interstitialAds[0]->LeaveApplication();
    network.interstitialAds[0]->Close();
    Run(0.1f);
    EXPECT_EQ(screen->heard, (Strings{"Show", "Completed"}));
    EXPECT_TRUE(reloadedBeforeCompleted);
    EXPECT_TRUE(log.Contains("[I] AdMgr HandleAdLeavingApplication event received"));

    // Not loaded: nothing happens at all.
    network.TakeCalls();
    // Ad #6 is still loading. Unlike a rewarded request, this one starts no new load, so the
    // pending interstitial stays in place.
    mgr.ShowAd(AdType::FullScreen, screen);
    Run(0.5f);
    EXPECT_TRUE(network.calls.empty());
    EXPECT_EQ(screen->heard.size(), 2u);
}

TEST_F(AdsTest, InterstitialWithoutAListenerStillReloads) {
    InitLoaded();
    // Makes the screen the current listener first, so that the next request, which has none, has
    // something to replace.
    mgr.ShowAd(AdType::RewardDraw, screen);
    mgr.ShowAd(AdType::FullScreen, nullptr);
    network.interstitialAds[0]->Open();
    network.interstitialAds[0]->Close();
    Run(0.1f);
    EXPECT_EQ(network.interstitialAds.size(), 2u);
    EXPECT_TRUE(screen->heard.empty()) << "the request without a listener replaced the screen";
}

TEST_F(AdsTest, InterstitialLoadFailureIsReportedAndNeverRetried) {
    mgr.Init();
    Run(0.1f);
    // Sets both the listener and a rewarded type as the last request. That is the state in which
    // rewarded failures are retried, so the silence afterwards shows that interstitials do not
    // follow that rule.
    mgr.ShowAd(AdType::RewardRevive, screen);
    network.TakeCalls();
    network.interstitialAds[0]->FailLoad("no fill");
    Run(10.0f);
    // The screen asked for a rewarded ad, yet it hears of the interstitial's failure: such a
    // failure goes to whichever listener was set last.
    EXPECT_EQ(screen->heard, Strings{"Failed"});
    EXPECT_TRUE(log.Contains("[I] AdMgr HandleFailedToReceiveAd event received with message: no fill"));
    EXPECT_TRUE(network.calls.empty()) << "no new interstitial and no rewarded retry";
}

TEST_F(AdsTest, EventsForAScreenThatIsGoneAreDropped) {
    Strings journal;
    // `heard` dies with the screen, so what it was told must also be kept outside it. After the
    // Destroy below, `screen` must not be used again.
    screen->alsoTo = &journal;
    mgr.Init();
    Run(0.1f);
    mgr.ShowAd(AdType::RewardRevive, screen); // not loaded: ad #6 starts loading
    network.interstitialAds[0]->FailLoad("first");
    Run(0.1f);
    ASSERT_EQ(journal, Strings{"Failed"}) << "a later failure goes to the last listener";

    world.Destroy(&screen->gameObject()); // the revive screen is popped
    Run(0.1f);
    // Ad #6 goes through its whole life with its listener gone. The manager still has to handle
    // each event, because the close is what reloads the slot.
    Rewarded(6).FinishLoad();
    Rewarded(6).Open();
    Rewarded(6).EarnReward(1, "coins");
    Rewarded(6).Close();
    network.interstitialAds[0]->FailLoad("second");
    Run(0.1f);
    EXPECT_TRUE(log.Contains("[I] AdMgr HandleFailedToReceiveAd event received with message: second"));
    EXPECT_TRUE(log.Contains("[I] AdMgr HandleRewardedAdClosed event received. ShowType:RewardRevive  Index:2"));
    EXPECT_EQ(journal, Strings{"Failed"}) << "nothing reached the destroyed screen";
    EXPECT_EQ(mgr.RewardedAdAt(2), network.rewardedAds.back().get()) << "the slot still reloads";
}

TEST_F(AdsTest, EventsRaisedOnTheNetworksThreadReachTheScreenOnlyOnTheMainThread) {
    InitLoaded();
    mgr.ShowAd(AdType::RewardRevive, screen);
    // The thread is joined before anything is checked, so the test never reads while it writes.
    // The three events wait in the queue until the main thread's next frame.
    std::thread sdk([&] {
        Rewarded(3).Open();
        Rewarded(3).EarnReward(1, "coins");
        Rewarded(3).Close();
    });
    sdk.join();
    EXPECT_TRUE(screen->heard.empty());
    EXPECT_EQ(engine::AdEventQueue::Shared().PendingCount(), 3u);
    Run(0.1f);
    EXPECT_EQ(screen->heard, (Strings{"Show", "Completed", "Closed"}));
    for (const auto& id : screen->threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(AdBuildSettings, ProductionUnitsShareTheAccountAndDiffer) {
    const std::vector<std::string> units = {
        BuildSettings::AndroidInterstitialUnitId,   BuildSettings::AndroidRewardedDrawUnitId,
        BuildSettings::AndroidRewardedSkillUnitId,  BuildSettings::AndroidRewardedReviveUnitId,
        BuildSettings::AndroidRewardedTrebleUnitId, BuildSettings::IosInterstitialUnitId,
        BuildSettings::IosRewardedDrawUnitId,       BuildSettings::IosRewardedSkillUnitId,
        BuildSettings::IosRewardedReviveUnitId,     BuildSettings::IosRewardedTrebleUnitId};
    // The first 23 characters are "ad-pub-" (7) and 16 digits. A slash and a 10-digit number
    // follow, which makes 34 in all.
    const std::string account = units[0].substr(0, 23);
    std::vector<std::string> numbers;
    for (const auto& u : units) {
        // Stops the test on a wrong length, because the checks below index position 23 and search
        // from 24.
        ASSERT_EQ(u.size(), 34u) << u;
        EXPECT_EQ(u.substr(0, 23), account) << u;
        EXPECT_EQ(u.rfind("ad-pub-", 0), 0u) << u;
        EXPECT_EQ(u[23], '/') << u;
        EXPECT_EQ(u.find_first_not_of("0123456789", 24), std::string::npos) << u;
        EXPECT_EQ(u.find_first_not_of("0123456789", 7), 23u) << u;
        numbers.push_back(u.substr(24));
    }
    // std::unique removes only neighbouring duplicates, so the numbers must be sorted for equal
    // ones to meet.
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(std::unique(numbers.begin(), numbers.end()), numbers.end()) << "every unit is its own";
}

// The desktop's house network, driven by the world's clock as in a headless run.
struct HouseAdsTest : ::testing::Test {
    engine::AssetReader assets{"/nonexistent"};
    engine::ComponentRegistry registry;
    engine::World world{assets, registry};
    engine::AdSystem adSystem;
    testsupport::LogCapture log;
    // Created in Start(), since each test picks its own fail rate.
    std::unique_ptr<engine::HouseAdNetwork> house;
    AdMgr mgr;
    ListenerScreen* screen = nullptr;

    // Each test calls this first. The network must be current before `mgr.Init()`, which asks it
    // for the ads; the fixed seed is the same for all tests.
    void Start(double failRate) {
        engine::AdEventQueue::Shared().Clear();
        house = std::make_unique<engine::HouseAdNetwork>(engine::HouseAdNetwork::Settings{.failRate = failRate, .seed = 7});
        engine::AdNetwork::SetCurrent(house.get());
        world.AddSystem(&adSystem);
        screen = world.CreateObject("StoreUI")->AddComponent<ListenerScreen>();
        mgr.Init();
    }
    // The house network is destroyed before the queue is cleared, so events it raised up to its
    // end are removed too and do not leak into the next test.
    ~HouseAdsTest() override {
        world.RemoveSystem(&adSystem);
        engine::AdNetwork::SetCurrent(nullptr);
        house.reset();
        engine::AdEventQueue::Shared().Clear();
    }
    // Counts whole frames instead of adding up time, so rounding cannot build up: Run(1.6f) is 96
    // frames, Run(0.1f) is 6.
    void Run(float seconds) {
        for (int i = 0; i < int(seconds * 60 + 0.5f); ++i) world.Step(1 / 60.0f);
    }
    int Lines(const std::string& prefix) const {
        int n = 0;
        // `rfind` with position 0 tests whether the line starts with the prefix, and the result
        // adds 0 or 1.
        for (const auto& l : log.lines) n += l.rfind(prefix, 0) == 0;
        return n;
    }
};

TEST_F(HouseAdsTest, WithNoFailuresAdsLoadPlayTheirLengthAndCanBeClosedEarly) {
    Start(0);
    // A load takes up to 1.5 s, so all five have finished by now.
    Run(1.6f);
    EXPECT_EQ(Lines("[I] AdMgr HandleRewardedAdLoaded"), 4);
    EXPECT_EQ(Lines("[I] AdMgr HandleAdLoaded"), 1);

    mgr.ShowAd(AdType::RewardTreble, screen);
    Run(0.1f);
    EXPECT_EQ(screen->heard, Strings{"Show"});
    auto panel = house->ShownPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->kind, engine::AdPanel::Kind::Rewarded);
    EXPECT_TRUE(panel->closeButton);
    mgr.ShowAd(AdType::RewardDraw, screen); // a second ad while one is on screen
    Run(0.1f);
    EXPECT_EQ(screen->heard, (Strings{"Show", "Failed"}));
    // Asks again for the type already on screen. It adds no second Failed, and the shown ad still
    // ends with its reward and its close.
    mgr.ShowAd(AdType::RewardTreble, screen);
    Run(5.0f);
    EXPECT_EQ(screen->heard, (Strings{"Show", "Failed", "Completed", "Closed"})) << "reward, then close";
    EXPECT_FALSE(house->ShownPanel());
    EXPECT_FALSE(house->CloseEarly()) << "no panel, no close button";

    // Slot 3 reloaded after the close; this time the player closes it early.
    screen->heard.clear();
    // Gives the reload started by the close time to finish; an ad still loading would not be
    // shown.
    Run(1.6f);
    mgr.ShowAd(AdType::RewardTreble, screen);
    Run(0.5f);
    ASSERT_TRUE(house->CloseEarly());
    Run(0.1f);
    EXPECT_EQ(screen->heard, (Strings{"Show", "Closed"}));

    screen->heard.clear();
    mgr.ShowAd(AdType::FullScreen, screen);
    Run(0.1f);
    ASSERT_TRUE(house->ShownPanel());
    EXPECT_EQ(house->ShownPanel()->kind, engine::AdPanel::Kind::Interstitial);
    Run(5.0f);
    EXPECT_EQ(screen->heard, (Strings{"Show", "Completed"}));
    EXPECT_EQ(log.CountLevel('E'), 0);
}

TEST_F(HouseAdsTest, TheNetworkActsOnlyInTheFramesSoItsTimingComesFromTheFramesAlone) {
    Start(0);
    Run(1.6f);
    // However long its thread is given between two frames, the network does nothing there:
    // what a request leads to shows in the next frame, never earlier.
    auto betweenFrames = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
    // The request alone must change nothing. Real time passes next, but the world's clock stands
    // still, and one Step() then brings both the panel and the Show event.
    mgr.ShowAd(AdType::RewardTreble, screen);
    betweenFrames();
    EXPECT_FALSE(house->ShownPanel());
    EXPECT_EQ(engine::AdEventQueue::Shared().PendingCount(), 0u);
    world.Step(1 / 60.0f);
    ASSERT_TRUE(house->ShownPanel());
    EXPECT_EQ(screen->heard, Strings{"Show"});

    // True means the close was accepted, not that it has happened: the panel stays up until the
    // next frame.
    ASSERT_TRUE(house->CloseEarly());
    betweenFrames();
    EXPECT_TRUE(house->ShownPanel());
    EXPECT_EQ(engine::AdEventQueue::Shared().PendingCount(), 0u);
    world.Step(1 / 60.0f);
    EXPECT_FALSE(house->ShownPanel());
    EXPECT_EQ(screen->heard, (Strings{"Show", "Closed"}));
}

// A frame in which nothing falls due does not wake the network's thread, yet every event
// and every second of the countdown still shows in the frame it belongs to.
TEST_F(HouseAdsTest, TheThreadWakesOnlyWhenSomethingFallsDue) {
    Start(0);
    Run(1.6f); // four rewarded loads and an interstitial, each finishing in its own frame
    EXPECT_EQ(Lines("[I] AdMgr HandleRewardedAdLoaded"), 4);
    // That list comes to 1 + 1 + 5 = 7 wakes, against 96 frames run.
    EXPECT_LE(house->Wakes(), 8u) << "start-up, the loads asked and the five loads finishing";

    const std::uint64_t before = house->Wakes();
    mgr.ShowAd(AdType::RewardTreble, screen);
    std::vector<std::pair<int, int>> seconds; // (frame, seconds left) at every change
    int closedAt = -1;
    // The 5 s ad needs about 300 frames; the limit of 400 ends the loop if the close never comes.
    for (int frame = 0; frame < 400 && closedAt < 0; ++frame) {
        world.Step(1 / 60.0f);
        const auto panel = house->ShownPanel();
        // No panel counts as 0, so the panel going away is recorded as the last change. The six
        // entries are then 5, 4, 3, 2, 1 and 0.
        const int left = panel ? panel->SecondsLeft() : 0;
        if (seconds.empty() || seconds.back().second != left) seconds.emplace_back(frame, left);
        if (!screen->heard.empty() && screen->heard.back() == "Closed") closedAt = frame;
    }
    EXPECT_EQ(screen->heard, (Strings{"Show", "Completed", "Closed"}));
    ASSERT_EQ(seconds.size(), 6u);
    EXPECT_EQ(seconds[0], (std::pair{0, 5}));
    for (std::size_t i = 1; i < seconds.size(); ++i) {
        EXPECT_EQ(seconds[i].second, 5 - int(i));
        // At 60 frames a second each number stays for 60 frames, give or take one for rounding.
        EXPECT_NEAR(seconds[i].first - seconds[i - 1].first, 60, 1) << "second " << i;
    }
    EXPECT_EQ(closedAt, seconds.back().first) << "the close comes with the panel going away";
    // One for the show, five for the seconds, one for the close and one for the reload make 8,
    // over some 300 frames.
    EXPECT_LE(house->Wakes() - before, 8u) << "the show, five seconds, the close and the reload";
}

TEST_F(HouseAdsTest, WithEveryLoadFailingRequestsReportNothingAndRewardedSlotsKeepRetrying) {
    Start(1);
    Run(1.6f);
    EXPECT_EQ(Lines("[I] AdMgr HandleRewardedAdFailedToLoad event received with message: "), 4);
    EXPECT_EQ(Lines("[I] AdMgr HandleFailedToReceiveAd"), 1);

    mgr.ShowAd(AdType::RewardDraw, screen);
    mgr.ShowAd(AdType::FullScreen, screen); // interstitial failed: nothing
    // The interstitial request before it made the last type one that is not retried. Asking for
    // the draw again puts a rewarded type back, so the retries go on.
    mgr.ShowAd(AdType::RewardDraw, screen);
    // At the slowest, a load fails after 1.5 s and each retry takes 2 + 1.5 = 3.5 s more, so
    // failures fall at 1.5, 5.0, 8.5 and 12.0 s. That leaves room for the three retries expected
    // below.
    Run(12.0f);
    EXPECT_TRUE(screen->heard.empty());
    EXPECT_FALSE(house->ShownPanel());
    // Two loads from the requests, then one retry every 2 s plus up to 1.5 s of loading.
    EXPECT_GE(Lines("[I] AdMgr HandleRewardedAdFailedToLoad"), 4 + 2 + 3);
    EXPECT_EQ(Lines("[I] AdMgr HandleFailedToReceiveAd"), 1) << "the interstitial is not retried";
}

} // namespace
