// The game's screens as a player sees them: level 1 played offscreen, each screen drawn
// over the world and checked for what must show on it. A widget shows where the picture
// with the screens differs from the same frame drawn without them. Set
// PAVERUN_TEST_PICTURES to a folder to keep the pictures for a look.
#include <functional>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/ads/AdPanelView.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/Global.h"
#include "game/pilot/Autopilot.h"
#include "game/race/GameMgr.h"
#include "game/racers/Player.h"
#include "game/screens/BalanceUI.h"
#include "game/screens/ReviveUI.h"
#include "game/screens/StoreUI.h"
#include "game/screens/UIMgr.h"
#include "game/services/AdMgr.h"
#include "support/GlWindow.h"
#include "support/RaceFixture.h"

namespace {

struct Picture {
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0;
};

struct ScreensOnScreen : ::testing::Test, testsupport::RaceFixture {
    std::unique_ptr<engine::Renderer> renderer;
    Picture screens, world3d;

    Picture Draw(bool withScreens) {
        renderer->settings.drawScreens = withScreens;
        systems->ui.UpdateLayout();
        renderer->Draw(world->ActiveScene(), float(world->Clock().time));
        Picture p;
        p.pixels = renderer->ReadScreen(p.width, p.height);
        return p;
    }
    // The frame as it is now, with and without the screens.
    void Shoot(const std::string& name) {
        if (!renderer) renderer = std::make_unique<engine::Renderer>();
        world3d = Draw(false);
        screens = Draw(true);
        if (const char* folder = std::getenv("PAVERUN_TEST_PICTURES"))
            engine::WritePng(std::string(folder) + "/" + name + ".png", screens.width, screens.height, screens.pixels);
    }
    // The share of a widget's rectangle that the screens drew over the world (0 when the
    // widget is not shown).
    double Shown(const std::string& path) const { return Shown(world->ActiveScene().FindObject(path)); }
    double Shown(const engine::GameObject* o) const { return Measure(o).share; }
    // Pixels of text drawn in a label's rectangle.
    long Ink(const std::string& path) const { return Measure(world->ActiveScene().FindObject(path)).pixels; }
    // Share of a widget's rectangle drawn green, whatever its shade (the revive ring).
    double Green(const std::string& path) const {
        return Measure(world->ActiveScene().FindObject(path), nullptr, [](const std::uint8_t* rgb) {
                   return rgb[1] > rgb[0] + 50 && rgb[1] > rgb[2] + 30;
               }).share;
    }
    struct Measured {
        double share = 0;
        long pixels = 0;
    };
    // Pixels of the widget's rectangle that the screens drew over the world, or, with
    // `colour`, those that show that colour.
    Measured Measure(const engine::GameObject* o, const engine::Color* colour = nullptr,
                     const std::function<bool(const std::uint8_t*)>& counts = {}) const {
        if (!o || !o->ActiveInHierarchy()) return {};
        const auto* rect = o->GetComponent<engine::RectTransform>();
        const engine::Canvas* canvas = rect ? rect->GetCanvas() : nullptr;
        if (!canvas) return {};
        const engine::Rect r = rect->CanvasRect();
        const float s = canvas->ScaleFactor();
        const int x0 = std::max(0, int(r.x * s)), x1 = std::min(screens.width, int((r.x + r.width) * s));
        const int y0 = std::max(0, screens.height - int((r.y + r.height) * s));
        const int y1 = std::min(screens.height, screens.height - int(r.y * s));
        long changed = 0, all = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x, ++all) {
                const std::size_t i = (std::size_t(y) * screens.width + x) * 4;
                int d = 0;
                for (int c = 0; c < 3; ++c) {
                    const int against = colour ? int((&colour->r)[c] * 255) : int(world3d.pixels[i + c]);
                    d += std::abs(int(screens.pixels[i + c]) - against);
                }
                changed += counts ? counts(&screens.pixels[i]) : colour ? d < 30 : d > 40;
            }
        return {all ? double(changed) / double(all) : 0, changed};
    }
    void Fly(Autopilot& pilot, float seconds) {
        for (int i = 0, n = int(seconds * 60); i < n; ++i) {
            engine::Input::BeginFrame();
            pilot.Drive(*world);
            world->Step(1 / 60.0f);
        }
    }
    // Text shows as glyphs over part of its rectangle; a panel or button covers most of its own.
    void ExpectText(const std::string& path) { EXPECT_GT(Ink(path), 40) << path; }
    void ExpectPanel(const std::string& path) { EXPECT_GT(Shown(path), 0.6) << path; }
};

TEST_F(ScreensOnScreen, TheStartScreenTheRaceHudTheReviveOfferAndTheResultsOfALoss) {
    REQUIRE_GL_WINDOW(window);
    ASSERT_TRUE(world->LoadScene("1"));
    RunFor(0.5f);
    Shoot("start");
    ExpectText("Canvas/StartUI/TapTxt");
    ExpectPanel("Canvas/StartUI/NameBar/NameInput");
    ExpectText("Canvas/StartUI/NameBar/NameInput/Text"); // the player's name
    ExpectPanel("Canvas/StartUI/SideBar/SoundBtn");
    EXPECT_GT(Ink("Canvas/StartUI/SideBar/StoreBtn"), 2000) << "the store button's icon";

    Autopilot pilot(3);
    Fly(pilot, 8);
    GameMgr* mgr = GameMgr::Instance.Get();
    ASSERT_EQ(mgr->gameState, GameState::Play);
    Shoot("race");
    EXPECT_EQ(Shown("Canvas/StartUI/TapTxt"), 0) << "the start screen is gone";
    ExpectText("Canvas/GameUI/TopBar/Coin/CoinTxt");
    ExpectText("Canvas/GameUI/TopBar/ScoreTxt");
    ExpectText("Canvas/GameUI/RankNode/Row0/Name");
    ExpectText("Canvas/GameUI/RankNode/MyRow/MyRankTxt");

    // The player falls: the revive offer, its ring draining as the offer runs out.
    Player* player = mgr->player.Get();
    player->roleState = RoleState::WAIT_REVIVE;
    UIMgr::Instance->Push("ReviveUI");
    Frame();
    Shoot("revive");
    ExpectText("Canvas/ReviveUI/Panel/Title");
    ExpectPanel("Canvas/ReviveUI/Panel/ReviveBtn");
    ExpectText("Canvas/ReviveUI/Panel/NoReviveBtn/Label");
    const double ringFull = Green("Canvas/ReviveUI/Panel/ProImg");
    RunFor(2.5f);
    Shoot("revive-later");
    EXPECT_GT(ringFull, 0.2) << "a whole ring";
    EXPECT_NEAR(Green("Canvas/ReviveUI/Panel/ProImg"), ringFull / 2, ringFull * 0.15) << "half the ring drained";

    UIMgr::FindScreen<ReviveUI>()->OnNoReviveClick();
    RunFor(2);
    Shoot("results-lost");
    EXPECT_EQ(Shown("Canvas/ReviveUI/Panel/Title"), 0);
    ExpectText("Canvas/BalanceUI/Elements/LoseObj/LoseTitle");
    ExpectText("Canvas/BalanceUI/Elements/LoseObj/FailCoin/FailCoinText");
    EXPECT_GT(Shown("Canvas/BalanceUI/Elements/Progress/Bar/ProBar"), 0.5) << "the progress bar grew";
    ExpectPanel("Canvas/BalanceUI/Elements/OkBtn");
    ExpectPanel("Canvas/BalanceUI/Elements/RankList");
}

TEST_F(ScreensOnScreen, TheResultsOfAWinListEveryRacer) {
    REQUIRE_GL_WINDOW(window);
    ASSERT_TRUE(world->LoadScene("1"));
    Autopilot pilot(3); // a pilot that reaches the finish of level 1
    RunFor(0.2f);
    Player* player = GameMgr::Instance->player.Get();
    ASSERT_NE(player, nullptr);
    for (int i = 0; i < 120 && player->roleState != RoleState::END; ++i) Fly(pilot, 1);
    ASSERT_EQ(player->roleState, RoleState::END);
    // The winner's sprint over the score points, then the results.
    for (int i = 0; i < 30 && !UIMgr::FindScreen<BalanceUI>(); ++i) RunFor(0.5f);
    RunFor(1);
    engine::GameObject* rows = world->ActiveScene().FindObject("Canvas/BalanceUI/Elements/RankList/RankContainer");
    ASSERT_NE(rows, nullptr);
    Shoot("results-won");
    ExpectText("Canvas/BalanceUI/Elements/WinObj/WinTitle");
    ExpectText("Canvas/BalanceUI/Elements/WinObj/WinRankText");
    ExpectPanel("Canvas/BalanceUI/Elements/TrebleBtn");
    ASSERT_GE(rows->transform().ChildCount(), 4u) << "a row for each of level 1's racers, places still open included";
    const std::string list = "Canvas/BalanceUI/Elements/RankList/RankContainer/";
    for (std::size_t i = 0; i < rows->transform().ChildCount(); ++i) {
        const std::string row = list + rows->transform().GetChild(i)->gameObject().Name();
        SCOPED_TRACE(row);
        ExpectPanel(row);
    }
}

TEST_F(ScreensOnScreen, TheStoreShowsEachPageWithItsTilesAndItsAdPanel) {
    REQUIRE_GL_WINDOW(window);
    Global::Instance().Init();
    AdMgr::Instance().Init(); // on the session's house network: the store's ad loads meanwhile
    ASSERT_TRUE(world->LoadScene("1"));
    RunFor(0.5f);
    ASSERT_TRUE(Tap(*world->ActiveScene().FindObject("Canvas/StartUI/SideBar/StoreBtn")));
    RunFor(1.5f); // the opening animation
    StoreUI* store = UIMgr::FindScreen<StoreUI>();
    ASSERT_NE(store, nullptr);
    Shoot("store-skins");
    ExpectPanel("Canvas/StoreUI/Panel");
    ExpectPanel("Canvas/StoreUI/Panel/SkinScroll/Viewport");
    ExpectText("Canvas/StoreUI/Panel/DrawBtn/Price");
    ExpectText("Canvas/StoreUI/Panel/AdBtn/Label");
    ExpectPanel("Canvas/StoreUI/Panel/CloseBtn");
    ASSERT_FALSE(store->skinItems.empty());
    EXPECT_GT(Shown(&store->skinItems[0]->gameObject()), 0.6) << "the first skin's tile";

    ASSERT_TRUE(Tap(*world->ActiveScene().FindObject("Canvas/StoreUI/Panel/BrickTab/UnCheck")));
    RunFor(0.5f);
    ASSERT_EQ(store->PageCheck(), StoreUI::kBrickPage);
    Shoot("store-bricks");
    EXPECT_EQ(Shown("Canvas/StoreUI/Panel/SkinScroll/Viewport"), 0) << "one page at a time";
    ExpectPanel("Canvas/StoreUI/Panel/BrickScroll/Viewport");
    ExpectPanel("Canvas/StoreUI/Panel/BrickTab/Check");
    ASSERT_FALSE(store->brickItems.empty());
    EXPECT_GT(Shown(&store->brickItems[0]->gameObject()), 0.6) << "the first brick style's tile";

    // The free draw's rewarded ad: the house ad's panel over everything.
    ASSERT_TRUE(Tap(*world->ActiveScene().FindObject("Canvas/StoreUI/Panel/AdBtn")));
    RunFor(0.5f);
    engine::AdPanelView& ads = systems->adPanel;
    ASSERT_NE(ads.Panel(), nullptr) << "the ad is on screen";
    Shoot("ad-panel");
    EXPECT_GT(Shown(&ads.Panel()->transform().Find("Backdrop")->gameObject()), 0.9) << "the panel covers the screen";
    for (const engine::Text* label : {ads.KindLabel(), ads.SecondsLabel()})
        EXPECT_GT(Measure(&label->gameObject()).pixels, 40) << label->gameObject().Name();
    EXPECT_GT(Shown(&ads.CloseButton()->gameObject()), 0.3) << "its close button";
}

} // namespace
