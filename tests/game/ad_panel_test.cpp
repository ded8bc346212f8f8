// The ad panel on the game's real screens, with the desktop's house network: a shown ad
// covers everything, says what it is and how long it has left, takes every press meant for
// the screen under it, and closes by its close button or the back press, a rewarded ad then
// without its reward. The back press elsewhere: the store closes, the start screen and the
// race stay as they are.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/ads/AdPanelView.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/GameSaveData.h"
#include "game/core/Global.h"
#include "game/race/GameMgr.h"
#include "game/screens/StartUI.h"
#include "game/screens/StoreUI.h"
#include "game/screens/UIMgr.h"
#include "game/services/AdMgr.h"
#include "support/LogCapture.h"
#include "support/RaceFixture.h"

using GameSaveData::PlayerSaver;

namespace {

struct AdPanelTest : ::testing::Test, testsupport::RaceFixture {
    testsupport::LogCapture log;
    StoreUI* store = nullptr;

    AdPanelTest() {
        PlayerSaver::SetSkins({0});
        PlayerSaver::SetCurSkin(0);
        PlayerSaver::SetCoin(10000); // a coin draw is affordable: a press that reached it would pay
        Global::Instance().Init();
        AdMgr::Instance().Init(); // on this session's house network
    }

    engine::AdPanelView& Panel() { return systems->adPanel; }
    StartUI* Start() { return UIMgr::FindScreen<StartUI>(); }

    void OpenLevel() {
        ASSERT_TRUE(world->LoadScene("1"));
        RunFor(2.0f); // every ad has loaded by now
        ASSERT_NE(Start(), nullptr);
    }
    void OpenStore() {
        ASSERT_TRUE(Tap(Start()->storeBtn->gameObject()));
        store = UIMgr::FindScreen<StoreUI>();
        ASSERT_NE(store, nullptr);
        Frame();
    }
    // Presses the store's free draw; the ad is on screen the frame after.
    void AskForAdDraw() {
        ASSERT_TRUE(Tap(store->adBtn->gameObject()));
        Frame();
        ASSERT_NE(Panel().Panel(), nullptr) << "the ad is on screen";
    }
    // One frame with these inputs.
    void FrameWith(const std::function<void()>& feed) { session->Frame(GameSession::kFixedStep, feed); }
    engine::Vec2 PointOf(const engine::Component& widget) {
        return *systems->ui.ScreenPointOf(*widget.gameObject().GetComponent<engine::RectTransform>());
    }
    void Back() { FrameWith([] { engine::Input::PressBack(); }); }
};

TEST_F(AdPanelTest, ARewardedAdCoversTheScreenCountsDownAndTakesNoPressMeantForTheStore) {
    OpenLevel();
    OpenStore();
    AskForAdDraw();
    engine::GameObject* panel = Panel().Panel();
    const std::vector<engine::Canvas*> canvases = systems->ui.CanvasesTopFirst();
    ASSERT_FALSE(canvases.empty());
    EXPECT_EQ(&canvases.front()->gameObject(), panel) << "drawn over every screen, and first to take the pointer";
    EXPECT_EQ(Panel().KindLabel()->text, "Rewarded ad");
    EXPECT_EQ(Panel().SecondsLabel()->text, "5");

    // Every press on the store under the panel lands on the panel.
    const int coins = PlayerSaver::GetCoin();
    for (engine::Button* button : {store->drawBtn.Get(), store->closeBtn.Get(), store->pageUnCheckBtns[1].Get(),
                                   store->adBtn.Get()}) {
        SCOPED_TRACE(button->gameObject().Name());
        EXPECT_EQ(systems->ui.Raycast(PointOf(*button))->transform().Parent()->gameObject().Name(), "AdPanel");
        ASSERT_TRUE(Tap(button->gameObject()));
    }
    // A quick tap within one frame, and a press that began before the panel is let go on it.
    const engine::Vec2 draw = PointOf(*store->drawBtn);
    FrameWith([&] {
        engine::Input::SetPointer(draw, true);
        engine::Input::SetPointer(draw, false);
    });
    EXPECT_EQ(PlayerSaver::GetCoin(), coins);
    EXPECT_EQ(Global::Instance().OwnSkinCount(), 1);
    EXPECT_FALSE(store->IsClosing());
    EXPECT_EQ(store->PageCheck(), StoreUI::kSkinPage);

    // The countdown, second by second, to the end; then the reward's draw.
    std::vector<std::string> shown;
    for (int i = 0; i < 600 && Panel().Panel(); ++i) {
        const std::string& s = Panel().SecondsLabel()->text;
        if (shown.empty() || shown.back() != s) shown.push_back(s);
        Frame();
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"5", "4", "3", "2", "1"}));
    EXPECT_EQ(world->ActiveScene().FindObject("AdPanel"), nullptr) << "gone with the ad";
    RunFor(0.3f);
    EXPECT_EQ(Global::Instance().OwnSkinCount(), 2) << "watched to the end: one free draw";
    EXPECT_EQ(PlayerSaver::GetAdDraw(), 1);
    EXPECT_EQ(PlayerSaver::GetCoin(), coins);

    // An interstitial says so, and closes on its own.
    AdMgr::Instance().ShowAd(AdType::FullScreen, nullptr);
    Frame();
    ASSERT_NE(Panel().Panel(), nullptr);
    EXPECT_EQ(Panel().KindLabel()->text, "Ad");
    EXPECT_EQ(Panel().SecondsLabel()->text, "3");
    RunFor(3.1f);
    EXPECT_EQ(Panel().Panel(), nullptr);
    EXPECT_EQ(log.CountLevel('E'), 0);
}

TEST_F(AdPanelTest, ARewardedAdClosedEarlyPaysNothingHoweverItIsClosedAndTheBackPressGoesNoFurther) {
    OpenLevel();
    OpenStore();
    const struct {
        const char* how;
        std::function<void(AdPanelTest&)> close;
    } cases[] = {
        {"close button", [](AdPanelTest& t) { t.Tap(t.Panel().CloseButton()->gameObject()); }},
        {"back press", [](AdPanelTest& t) { t.Back(); }},
        {"close button and back in one frame",
         [](AdPanelTest& t) {
             const engine::Vec2 at = t.PointOf(*t.Panel().CloseButton());
             t.FrameWith([&] {
                 engine::Input::SetPointer(at, true);
                 engine::Input::SetPointer(at, false);
                 engine::Input::PressBack();
             });
         }},
        {"close button twice in one frame", [](AdPanelTest& t) {
             const engine::Vec2 at = t.PointOf(*t.Panel().CloseButton());
             t.FrameWith([&] {
                 engine::Input::SetPointer(at, true);
                 engine::Input::SetPointer(at, false);
             });
             t.FrameWith([&] { t.Panel().Close(); }); // the second press of a double tap, straight in
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        AskForAdDraw();
        RunFor(1.0f);
        c.close(*this);
        RunFor(0.5f);
        EXPECT_EQ(Panel().Panel(), nullptr);
        EXPECT_EQ(Global::Instance().OwnSkinCount(), 1) << "no reward, no draw";
        EXPECT_EQ(PlayerSaver::GetAdDraw(), 0);
        EXPECT_FALSE(store->IsClosing()) << "the back press closed the ad, not the store under it";
        RunFor(2.0f); // the slot loads its next ad
    }
    EXPECT_EQ(log.CountLevel('E'), 0);
}

TEST_F(AdPanelTest, ADoubleTapOnTheFreeDrawShowsOneAdAndPaysOneDraw) {
    OpenLevel();
    OpenStore();
    const struct {
        const char* how;
        bool secondOnNextFrame;
    } cases[] = {{"within one frame", false}, {"across two frames", true}};
    int draws = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const engine::Vec2 at = PointOf(*store->adBtn);
        const auto tap = [at] {
            engine::Input::SetPointer(at, true);
            engine::Input::SetPointer(at, false);
        };
        FrameWith([&] {
            tap();
            if (!c.secondOnNextFrame) tap();
        });
        if (c.secondOnNextFrame) FrameWith(tap);
        Frame();
        ASSERT_NE(Panel().Panel(), nullptr);
        RunFor(6.0f); // the ad to its end, its draw, and the slot's next load
        ++draws;
        EXPECT_EQ(Panel().Panel(), nullptr) << "one ad, not a second after it";
        EXPECT_EQ(PlayerSaver::GetAdDraw(), draws);
        EXPECT_EQ(Global::Instance().OwnSkinCount(), 1 + draws);
    }
    EXPECT_EQ(log.CountLevel('E'), 0);
}

TEST_F(AdPanelTest, AnAdOnScreenStaysOverTheNewSceneWhenTheSceneChanges) {
    OpenLevel();
    AdMgr::Instance().ShowAd(AdType::FullScreen, nullptr);
    Frame();
    ASSERT_NE(Panel().Panel(), nullptr);
    ASSERT_TRUE(world->LoadScene("1")); // the scene changes under the ad
    Frame();
    Frame();
    ASSERT_NE(Panel().Panel(), nullptr) << "built again in the new scene";
    EXPECT_EQ(world->ActiveScene().FindObject("AdPanel"), Panel().Panel());
    const engine::Vec2 tap = PointOf(*Start()->tapBtn);
    FrameWith([&] {
        engine::Input::SetPointer(tap, true);
        engine::Input::SetPointer(tap, false);
    });
    EXPECT_EQ(GameMgr::Instance->gameState, GameState::Wait) << "the start screen under the ad is not tapped";
    RunFor(3.0f);
    EXPECT_EQ(Panel().Panel(), nullptr);
    EXPECT_EQ(log.CountLevel('E'), 0);
}

TEST_F(AdPanelTest, TheBackPressClosesTheStoreAndLeavesTheStartScreenAndTheRaceAlone) {
    OpenLevel();
    const auto screens = [] {
        std::vector<std::string> names;
        for (const UIMgr::Unit& u : UIMgr::Instance->Units()) names.push_back(u.name);
        return names;
    };
    const std::vector<std::string> start = screens();
    Back();
    EXPECT_EQ(screens(), start);
    EXPECT_EQ(GameMgr::Instance->gameState, GameState::Wait);

    OpenStore();
    Back();
    EXPECT_TRUE(store->IsClosing());
    RunFor(1.0f);
    EXPECT_EQ(screens(), start) << "back on the start screen";
    Back();
    EXPECT_EQ(screens(), start);

    ASSERT_TRUE(Tap(Start()->tapBtn->gameObject()));
    const std::vector<std::string> race = screens();
    RunFor(1.0f);
    const GameState state = GameMgr::Instance->gameState;
    Back();
    EXPECT_EQ(screens(), race);
    EXPECT_EQ(GameMgr::Instance->gameState, state);
    EXPECT_FALSE(session->Over()) << "the back press never quits the race";
}

} // namespace
