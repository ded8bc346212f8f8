// The store over the start screen, on the game's real templates: prices and coin draws,
// the counters and analytics events of paid draws, choosing owned tiles, centring the
// chosen tile, the free draw for a rewarded ad, and closing.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/ads/ScriptedAdNetwork.h"
#include "engine/analytics/EventLog.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "game/core/GameConst.h"
#include "game/core/GameSaveData.h"
#include "game/core/Global.h"
#include "game/race/CameraMgr.h"
#include "game/race/GameMgr.h"
#include "game/racers/Character.h"
#include "game/racers/Player.h"
#include "game/screens/ScreenWidgets.h"
#include "game/screens/StartUI.h"
#include "game/screens/StoreUI.h"
#include "game/screens/UIMgr.h"
#include "game/services/AdMgr.h"
#include "game/services/AnalyticsMgr.h"
#include "support/LogCapture.h"
#include "support/RaceFixture.h"

using GameSaveData::PlayerSaver;
using Strings = std::vector<std::string>;

namespace {

// The ad network of the whole test process: the ad service is a process-wide singleton and
// keeps the ads it made, so their network must outlive every test.
engine::ScriptedAdNetwork& Network() {
    static engine::ScriptedAdNetwork network;
    return network;
}

struct StoreTest : ::testing::Test, testsupport::RaceFixture {
    testsupport::LogCapture log;
    StoreUI* store = nullptr;

    explicit StoreTest(engine::AdNetwork* ads = nullptr) : RaceFixture(ads) { AnalyticsMgr::Init(); }

    // Puts the collection in the store and the level on screen with its start screen.
    void OpenLevel(const std::vector<int>& skins = {0}, int curSkin = 0, const std::vector<int>& bricks = {0},
                   int curBrick = 0) {
        PlayerSaver::SetSkins(skins);
        PlayerSaver::SetCurSkin(curSkin);
        PlayerSaver::SetBricks(bricks);
        PlayerSaver::SetCurBrick(curBrick);
        Global::Instance().Init();
        ASSERT_TRUE(world->LoadScene("1"));
        Frame();
        Frame();
        ASSERT_NE(UIMgr::Instance->FindUI("StartUI"), nullptr);
    }
    // Presses the start screen's store button, as the player does.
    void OpenStore() {
        StartUI* start = UIMgr::Instance->FindUI("StartUI")->GetComponent<StartUI>();
        ASSERT_TRUE(Tap(start->storeBtn->gameObject()));
        engine::GameObject* screen = UIMgr::Instance->FindUI("StoreUI");
        ASSERT_NE(screen, nullptr);
        store = screen->GetComponent<StoreUI>();
        ASSERT_NE(store, nullptr);
        Frame();
        for (const std::string& line : log.lines)
            EXPECT_NE(line.rfind("[E]", 0), 0u) << "the store opens cleanly: " << line;
    }
    // A widget of the store that is on screen, by its path under the store's panel.
    bool TapStore(const std::string& path) {
        engine::GameObject* widget = world->ActiveScene().FindObject("Canvas/StoreUI/Panel/" + path);
        return widget && Tap(*widget);
    }
    bool TapDraw() { return TapStore("DrawBtn"); }
    bool TapTile(const std::string& page, int id) {
        return TapStore(page + "Scroll/Viewport/Content/" + page + std::to_string(id));
    }

    std::string Price() const { return store->drawCoinTxt->text; }
    Player& ThePlayer() { return *GameMgr::Instance->player.Get(); }
    std::string PlayerModel() { return ThePlayer().character->gameObject().Name(); }

    // Which tiles of a page show their mark, and which their shade.
    static std::vector<int> Shown(const std::vector<engine::Handle<engine::Image>>& images) {
        std::vector<int> out;
        for (std::size_t k = 0; k < images.size(); ++k)
            if (screens::IsShown(images[k])) out.push_back(int(k));
        return out;
    }
    static std::vector<int> Without(std::vector<int> ids) {
        std::vector<int> out;
        for (int k = 0; k < 24; ++k)
            if (std::find(ids.begin(), ids.end(), k) == ids.end()) out.push_back(k);
        return out;
    }

    // The custom analytics events sent so far, as "name=value".
    Strings CustomEvents() {
        engine::EventLog::Shared().Close();
        sqlite3* db = nullptr;
        Strings rows;
        if (sqlite3_open(data.File("analytics.db").c_str(), &db) == SQLITE_OK) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(db, "SELECT name, value FROM events WHERE kind = 'custom' ORDER BY rowid", -1, &st,
                               nullptr);
            while (st && sqlite3_step(st) == SQLITE_ROW)
                rows.push_back(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + "=" +
                               reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        AnalyticsMgr::Init(); // a new run in the same file: later events are appended
        return rows;
    }
};

TEST_F(StoreTest, CoinDrawsPayTheShownPriceOnceAndWinEverySkinInTurn) {
    OpenLevel();
    OpenStore();
    EXPECT_EQ(Price(), "300");

    PlayerSaver::SetCoin(299);
    TapDraw();
    EXPECT_TRUE(log.Contains("[W] 金币不足..."));
    EXPECT_EQ(PlayerSaver::GetCoin(), 299);
    EXPECT_EQ(Global::Instance().OwnSkins(), std::vector<int>{0});
    EXPECT_EQ(Price(), "300");

    PlayerSaver::SetCoin(300);
    TapDraw();
    ASSERT_EQ(Global::Instance().OwnSkinCount(), 2);
    const int won = Global::Instance().OwnSkins()[1];
    EXPECT_NE(won, 0);
    EXPECT_EQ(PlayerSaver::GetCoin(), 0);
    EXPECT_EQ(Global::Instance().curSkin, won);
    EXPECT_EQ(PlayerSaver::GetCurSkin(), won);
    EXPECT_EQ(PlayerSaver::GetSkins(), (std::vector<int>{0, won}));
    EXPECT_EQ(Shown(store->skinChooses), std::vector<int>{won});
    EXPECT_EQ(Shown(store->skinShades), Without({0, won}));
    EXPECT_EQ(PlayerModel(), GameConst::SkinNames[won]) << "the racer wears the skin it won";
    EXPECT_EQ(Price(), "800");

    // With plenty of coins every draw takes exactly the price on the label, up to the cap,
    // until every skin is owned; then a draw takes nothing.
    const int plenty = 1000000;
    PlayerSaver::SetCoin(plenty);
    int spent = 0;
    std::set<int> owned{0, won};
    for (int n = 2; n < 24; ++n) {
        const int price = std::stoi(Price());
        EXPECT_EQ(price, std::min(n * 500 - 200, 5000)) << n << " owned";
        TapDraw();
        spent += price;
        ASSERT_EQ(PlayerSaver::GetCoin(), plenty - spent) << n << " owned";
        ASSERT_EQ(Global::Instance().OwnSkinCount(), n + 1);
        EXPECT_TRUE(owned.insert(Global::Instance().curSkin).second) << "a draw never offers an owned skin";
    }
    EXPECT_EQ(Price(), "5000");
    EXPECT_TRUE(Shown(store->skinShades).empty());
    log.Clear();
    TapDraw();
    EXPECT_TRUE(log.Contains("[W] 没有空闲皮肤。。。"));
    EXPECT_EQ(PlayerSaver::GetCoin(), plenty - spent);
}

TEST_F(StoreTest, BrickPageDrawsBricksAtItsOwnPriceAndTheTabsSwapThePages) {
    OpenLevel({0, 1, 2}, 2); // skins would cost 1300; bricks still 300
    OpenStore();
    EXPECT_EQ(Price(), "1300");
    ASSERT_TRUE(TapStore("BrickTab/UnCheck"));
    EXPECT_EQ(store->PageCheck(), StoreUI::kBrickPage);
    EXPECT_FALSE(screens::IsShown(store->skinScrollRect));
    EXPECT_TRUE(screens::IsShown(store->brickScrollRect));
    EXPECT_TRUE(screens::IsShown(store->pageCheckBtns[1]));
    EXPECT_FALSE(screens::IsShown(store->pageUnCheckBtns[1]));
    EXPECT_EQ(Price(), "300");

    PlayerSaver::SetCoin(1000);
    TapDraw();
    ASSERT_EQ(Global::Instance().OwnBrickCount(), 2);
    const int won = Global::Instance().OwnBricks()[1];
    EXPECT_EQ(PlayerSaver::GetCoin(), 700);
    EXPECT_EQ(PlayerSaver::GetCurBrick(), won);
    EXPECT_EQ(ThePlayer().brickIndex, won);
    EXPECT_EQ(Shown(store->brickChooses), std::vector<int>{won});
    EXPECT_EQ(Global::Instance().OwnSkinCount(), 3) << "a brick draw leaves the skins alone";
    EXPECT_EQ(Price(), "800");

    ASSERT_TRUE(TapStore("SkinTab/UnCheck"));
    EXPECT_TRUE(screens::IsShown(store->skinScrollRect));
    EXPECT_EQ(Price(), "1300");
    EXPECT_EQ(Shown(store->skinChooses), std::vector<int>{2});
}

TEST_F(StoreTest, PaidDrawsRaiseTheirCountersAndReportEveryEvenCount) {
    OpenLevel();
    OpenStore();
    PlayerSaver::SetCoin(100000);
    const auto drawOn = [&](int page) {
        if (store->PageCheck() != page) {
            ASSERT_TRUE(TapStore(page == 0 ? "SkinTab/UnCheck" : "BrickTab/UnCheck"));
        }
        ASSERT_TRUE(TapDraw());
    };
    drawOn(StoreUI::kSkinPage);
    EXPECT_TRUE(CustomEvents().empty()) << "the first draw of all sends nothing";
    drawOn(StoreUI::kBrickPage);
    EXPECT_EQ(CustomEvents(), (Strings{"Lucky2=Lucky2"}));
    drawOn(StoreUI::kSkinPage);
    drawOn(StoreUI::kBrickPage);
    EXPECT_EQ(CustomEvents(),
              (Strings{"Lucky2=Lucky2", "LuckySkin2=LuckySkin2", "LuckyBrick2=LuckyBrick2", "Lucky4=Lucky4"}));
    EXPECT_EQ(PlayerSaver::GetCoinBuySkin(), 2);
    EXPECT_EQ(PlayerSaver::GetCoinBuyBrick(), 2);
    EXPECT_EQ(PlayerSaver::GetCoinBuy(), 4);

    // A draw that cannot be paid counts nowhere.
    PlayerSaver::SetCoin(0);
    TapDraw();
    EXPECT_EQ(PlayerSaver::GetCoinBuyBrick(), 2);
    EXPECT_EQ(PlayerSaver::GetCoinBuy(), 4);
}

TEST_F(StoreTest, ChoosingAnOwnedTileDressesTheRacerAndAShadedTileChangesNothing) {
    OpenLevel({0, 5}, 0, {0, 3}, 0);
    OpenStore();
    ASSERT_TRUE(TapTile("Skin", 5));
    EXPECT_EQ(Global::Instance().curSkin, 5);
    EXPECT_EQ(PlayerSaver::GetCurSkin(), 5);
    EXPECT_EQ(Shown(store->skinChooses), std::vector<int>{5});
    Frame(); // the old model goes at the end of the frame
    EXPECT_EQ(PlayerModel(), GameConst::SkinNames[5]);

    ASSERT_TRUE(TapTile("Skin", 6)); // not owned
    EXPECT_EQ(Global::Instance().curSkin, 5);
    EXPECT_EQ(Shown(store->skinChooses), std::vector<int>{5});
    EXPECT_EQ(PlayerModel(), GameConst::SkinNames[5]);

    ASSERT_TRUE(TapStore("BrickTab/UnCheck"));
    ASSERT_TRUE(TapTile("Brick", 3));
    EXPECT_EQ(ThePlayer().brickIndex, 3);
    EXPECT_EQ(PlayerSaver::GetCurBrick(), 3);
    ASSERT_TRUE(TapTile("Brick", 2));
    EXPECT_EQ(ThePlayer().brickIndex, 3);
    EXPECT_EQ(Shown(store->brickChooses), std::vector<int>{3});
}

TEST_F(StoreTest, EachPageGlidesToCentreItsChosenTile) {
    // Skin 23 sits at the far right of its list, skin 11 in the middle, brick 0 at the left.
    OpenLevel({0, 11, 23}, 23);
    OpenStore();
    using Tiles = std::vector<engine::Handle<engine::RectTransform>>;
    const auto centreGap = [&](engine::ScrollRect* scroll, const Tiles& items, int id) {
        const engine::Rect view = scroll->ViewRect()->CanvasRect();
        return std::abs(items[std::size_t(id)]->CanvasRect().Center().x - view.Center().x);
    };
    RunFor(1.2f);
    EXPECT_FLOAT_EQ(store->skinScrollRect->NormalizedPosition().x, 1.0f) << "as far as the list goes";
    const engine::Rect view = store->skinScrollRect->ViewRect()->CanvasRect();
    EXPECT_TRUE(view.Contains(store->skinItems[23]->CanvasRect().Center()));

    store->OnSkinClick(11); // scrolled out of sight for a finger
    ASSERT_EQ(Global::Instance().curSkin, 11);
    ASSERT_TRUE(TapStore("BrickTab/UnCheck"));
    RunFor(1.2f);
    EXPECT_FLOAT_EQ(store->brickScrollRect->NormalizedPosition().x, 0.0f);

    ASSERT_TRUE(TapStore("SkinTab/UnCheck"));
    RunFor(1.2f);
    EXPECT_LT(centreGap(store->skinScrollRect.Get(), store->skinItems, 11), 1.0f);
    EXPECT_GT(store->skinScrollRect->NormalizedPosition().x, 0.0f);
    EXPECT_LT(store->skinScrollRect->NormalizedPosition().x, 1.0f);
}

struct StoreAdTest : StoreTest {
    StoreAdTest() : StoreTest(&Network()) {
        Network().loads = engine::ScriptedOutcome::Succeed;
        Network().shows = engine::ScriptedOutcome::Wait;
        AdMgr::Instance().Init();
        Frame();
        Network().TakeCalls();
    }

    // The rewarded ad the last tap put on screen.
    engine::ScriptedRewardedAd* ShownAd() {
        const Strings calls = Network().TakeCalls();
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->rfind("Show #", 0) == 0)
                for (auto& ad : Network().rewardedAds)
                    if (ad->number == std::stoi(it->substr(6))) return ad.get();
        return nullptr;
    }
};

TEST_F(StoreAdTest, TheFreeDrawComesOnlyAfterTheRewardAndTheCloseAndOncePerReward) {
    OpenLevel();
    OpenStore();
    PlayerSaver::SetCoin(5);

    // Left early: no reward, no draw.
    ASSERT_TRUE(TapStore("AdBtn"));
    engine::ScriptedRewardedAd* ad = ShownAd();
    ASSERT_NE(ad, nullptr);
    ad->Open();
    ad->Close();
    RunFor(0.5f);
    EXPECT_EQ(Global::Instance().OwnSkinCount(), 1);
    EXPECT_EQ(PlayerSaver::GetAdDraw(), 0);

    // Watched to the end: the draw follows the close, a tenth of a second later.
    ASSERT_TRUE(TapStore("AdBtn"));
    ad = ShownAd();
    ASSERT_NE(ad, nullptr);
    ad->Open();
    ad->EarnReward(1, "draw");
    Frame();
    EXPECT_EQ(Global::Instance().OwnSkinCount(), 1) << "nothing before the ad has closed";
    ad->Close();
    Frame();
    EXPECT_EQ(Global::Instance().OwnSkinCount(), 1) << "the draw waits for the ad to be gone";
    RunFor(0.2f);
    ASSERT_EQ(Global::Instance().OwnSkinCount(), 2);
    const int won = Global::Instance().OwnSkins()[1];
    EXPECT_EQ(Global::Instance().curSkin, won);
    EXPECT_EQ(Shown(store->skinChooses), std::vector<int>{won});
    EXPECT_EQ(PlayerSaver::GetCoin(), 5) << "a free draw takes no coins";
    EXPECT_EQ(PlayerSaver::GetAdDraw(), 1);
    EXPECT_EQ(PlayerSaver::GetCoinBuy(), 0);
    EXPECT_EQ(CustomEvents(), Strings{"ADaward1=ADaward1"});

    ad->Close(); // the same close reported again
    RunFor(0.5f);
    EXPECT_EQ(Global::Instance().OwnSkinCount(), 2) << "one reward, one draw";
    EXPECT_EQ(PlayerSaver::GetAdDraw(), 1);

    // The next ad, left early, owes nothing: the earlier reward has been spent.
    ASSERT_TRUE(TapStore("AdBtn"));
    ad = ShownAd();
    ASSERT_NE(ad, nullptr);
    ad->Open();
    ad->Close();
    RunFor(0.5f);
    EXPECT_EQ(Global::Instance().OwnSkinCount(), 2);
    EXPECT_EQ(PlayerSaver::GetAdDraw(), 1);
}

TEST_F(StoreAdTest, AFreeDrawWithEverySkinOwnedStillCountsAndReports) {
    std::vector<int> all;
    for (int k = 0; k < 24; ++k) all.push_back(k);
    OpenLevel(all, 4);
    OpenStore();
    ASSERT_TRUE(TapStore("AdBtn"));
    engine::ScriptedRewardedAd* ad = ShownAd();
    ASSERT_NE(ad, nullptr);
    ad->Open();
    ad->EarnReward(1, "draw");
    ad->Close();
    RunFor(0.5f);
    EXPECT_TRUE(log.Contains("[W] 没有空闲皮肤。。。"));
    EXPECT_EQ(Global::Instance().curSkin, 4);
    EXPECT_EQ(PlayerSaver::GetAdDraw(), 1);
    EXPECT_EQ(CustomEvents(), Strings{"ADaward1=ADaward1"});
}

TEST_F(StoreTest, ABurstOfCloseTapsPopsTheStoreOnceAndLeavesTheStartScreenReady) {
    OpenLevel();
    OpenStore();
    engine::Transform& camera = world->ActiveScene().FindObjectOfType<CameraMgr>()->transform();
    const auto near = [](engine::Vec3 a, engine::Vec3 b) { return glm::length(a - b) < 1e-3f; };
    RunFor(1.0f);
    EXPECT_TRUE(near(camera.Position(), ThePlayer().storePoint->transform().Position()));

    for (int i = 0; i < 4; ++i) TapStore("CloseBtn");
    EXPECT_TRUE(store->IsClosing());
    EXPECT_TRUE(UIMgr::Instance->HasUI("StoreUI")) << "the closing animation plays first";
    // A draw pressed while the store closes takes nothing.
    PlayerSaver::SetCoin(1000);
    store->OnDrawClick();
    EXPECT_EQ(PlayerSaver::GetCoin(), 1000);
    RunFor(1.0f);
    ASSERT_EQ(UIMgr::Instance->Units().size(), 2u);
    EXPECT_EQ(UIMgr::Instance->Units()[0].name, "GameUI");
    EXPECT_EQ(UIMgr::Instance->Units()[1].name, "StartUI");
    EXPECT_EQ(world->ActiveScene().FindObject("Canvas/StoreUI"), nullptr);
    EXPECT_TRUE(near(camera.Position(), ThePlayer().waitPoint->transform().Position()));

    // Open and close again in a burst: each visit is a fresh store that goes once.
    OpenStore();
    EXPECT_FALSE(store->IsClosing());
    EXPECT_EQ(store->PageCheck(), StoreUI::kSkinPage);
    store->OnCloseClick();
    store->OnCloseClick();
    RunFor(1.0f);
    EXPECT_EQ(UIMgr::Instance->Units().size(), 2u);
    EXPECT_TRUE(UIMgr::Instance->HasUI("StartUI"));

    // The start screen still starts the race.
    StartUI* start = UIMgr::Instance->FindUI("StartUI")->GetComponent<StartUI>();
    ASSERT_TRUE(Tap(start->tapBtn->gameObject()));
    EXPECT_FALSE(UIMgr::Instance->HasUI("StartUI"));
    EXPECT_EQ(GameMgr::Instance->gameState, GameState::Start);
}

} // namespace
