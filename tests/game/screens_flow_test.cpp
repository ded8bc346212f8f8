// The screens' own flows on their real templates: the start screen's hint, rename, sound
// toggle, store and prop offer; the revive offer's endings by ad; the results screen's
// progress bar, treble reward and continue to the next level. Ad results reach the screens
// the way the ad service delivers them: as calls of their listener methods.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/ads/ScriptedAdNetwork.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Random.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefsStore.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "game/GameComponents.h"
#include "game/core/GameConst.h"
#include "game/core/GameSaveData.h"
#include "game/core/Global.h"
#include "game/race/GameMgr.h"
#include "game/race/LevelStart.h"
#include "game/racers/Player.h"
#include "game/racers/Robot.h"
#include "game/screens/BalanceUI.h"
#include "game/screens/GameUI.h"
#include "game/screens/ReviveUI.h"
#include "game/screens/StartUI.h"
#include "game/screens/UIMgr.h"
#include "game/services/AdMgr.h"
#include "game/services/AudioMgr.h"
#include "support/LogCapture.h"
#include "support/ScreenHarness.h"
#include "support/TempDir.h"
#include "support/TestSession.h"

using GameSaveData::PlayerSaver;
using GameSaveData::SettingSaver;

namespace {

// The ad service's network for this whole program: ads it made outlive any one test.
engine::ScriptedAdNetwork& Network() {
    static auto* network = new engine::ScriptedAdNetwork;
    return *network;
}

std::vector<int> Ids(int count) {
    std::vector<int> ids;
    for (int i = 0; i < count; ++i) ids.push_back(i);
    return ids;
}

// A level with the screen stack, the sound player and a race controller that does not race
// (ScreenHarness): the screens run, and the test sets the race by hand.
// The assets are a private copy, so a test can put a small scene where a level would be.
struct FlowFixture : ::testing::Test {
    testsupport::TempDir data;
    testsupport::TempDir assets;
    std::unique_ptr<GameSession> session;
    engine::World* world = nullptr;
    engine::EngineSystems* systems = nullptr;
    std::unique_ptr<testsupport::ScreenHarness> level;
    UIMgr* stack = nullptr;
    AudioMgr* audio = nullptr;
    GameMgr* mgr = nullptr;
    LevelStart* grid = nullptr;
    engine::GameObject* racers = nullptr;
    Player* player = nullptr;
    engine::Text* playerLabel = nullptr;

    FlowFixture() {
        std::filesystem::copy(PAVERUN_SOURCE_ASSETS, assets.Path(), std::filesystem::copy_options::recursive);
        // The store stands in as an empty screen: these tests are about what lies under it.
        std::ofstream(assets.File("ui/StoreUI.json")) << R"({"objects": [{"name": "StoreUI"}]})";
        Network().loads = engine::ScriptedOutcome::Wait;
        Network().shows = engine::ScriptedOutcome::Wait;
        session = std::make_unique<GameSession>(testsupport::TestSession(assets.Path(), data.Path(), &Network()));
        world = &session->World();
        systems = &session->Systems();
        PlayerSaver::SetLevelId(4);
        level = std::make_unique<testsupport::ScreenHarness>(*world, systems->ui);
        stack = level->stack;
        mgr = level->mgr;
        grid = level->grid;
        racers = level->racers;
        audio = world->CreateObject("Audio")->AddComponent<AudioMgr>();
    }

    // The player and `robots` robots; the player's name label as the racer template has it.
    void Field(int robots) {
        player = level->Racer<Player>("Me");
        mgr->player = player;
        playerLabel = world->CreateObject("NameLabel", &player->transform())->AddComponent<engine::Text>();
        playerLabel->text = "Me";
        player->nameTxt = playerLabel;
        for (int i = 1; i <= robots; ++i) mgr->robots.emplace_back(level->Racer<Robot>("R" + std::to_string(i)));
    }

    template <class T>
    T* Screen() const {
        engine::GameObject* screen = stack->FindUI(T::kScreenName);
        return screen ? screen->GetComponent<T>() : nullptr;
    }
    template <class T>
    T* Open() {
        stack->Push(T::kScreenName);
        T* screen = Screen<T>();
        Step(); // its first frame
        return screen;
    }

    void Step(float dt = 1.0f / 60.0f) { session->Frame(dt); }
    // Runs `call` inside the next frame, where the ad service delivers its events.
    void DuringFrame(std::function<void()> call) {
        world->Sequence().Delay(0, nullptr, std::move(call));
        Step();
    }
    void RunFor(float seconds) {
        for (int i = 0, n = int(seconds * 60 + 0.5f); i < n; ++i) Step();
    }
    engine::GameObject* Find(const std::string& path) const { return world->ActiveScene().FindObject(path); }
    void Tap(const std::string& path) { level->Tap(path); }
    bool Shown(const std::string& path) const {
        engine::GameObject* o = Find(path);
        return o && o->ActiveInHierarchy();
    }
    // Whether a click sound is playing on the sound player right now.
    bool Clicking() const {
        for (engine::AudioSource* s : audio->gameObject().GetComponents<engine::AudioSource>())
            if (s->IsPlaying() && s->Clip() == audio->audioClips[AudioConst::AudioClick]) return true;
        return false;
    }
};

// --- Start screen ---

struct StartFlow : FlowFixture {
    StartUI* start = nullptr;
    void OpenStart() {
        Field(3);
        stack->Push("GameUI");
        start = Open<StartUI>();
        ASSERT_NE(start, nullptr);
    }
};

TEST_F(StartFlow, HintShowsWhenADrawOfEitherKindIsAffordable) {
    struct Case {
        int skins, bricks, coins;
        bool shown;
    };
    // Three skins: a skin draw costs 1300; one brick style: a brick draw costs 300.
    const std::vector<Case> cases = {
        {3, 1, 500, true},   {3, 1, 200, false},  {3, 1, 300, true},  {3, 5, 1300, true},
        {GameConst::SkinTotalCount, 1, 99999, false}, {3, GameConst::BrickTotalCount, 99999, false}};
    OpenStart();
    for (const Case& c : cases) {
        PlayerSaver::SetSkins(Ids(c.skins));
        PlayerSaver::SetBricks(Ids(c.bricks));
        PlayerSaver::SetCoin(c.coins);
        Global::Instance().Init();
        start->ShowTip();
        EXPECT_EQ(start->skinTip->gameObject().ActiveSelf(), c.shown)
            << c.skins << " skins, " << c.bricks << " bricks, " << c.coins << " coins";
    }
}

TEST_F(StartFlow, FirstFrameShowsSoundMarkHintAndOffer) {
    PlayerSaver::SetSkins(Ids(3));
    PlayerSaver::SetBricks(Ids(1));
    PlayerSaver::SetCoin(500);
    Global::Instance().Init();
    SettingSaver::SetAudioOpen(false);
    PlayerSaver::SetName("Zed");
    OpenStart();
    EXPECT_TRUE(Shown("Canvas/StartUI/SideBar/SoundBtn/AudioClose"));
    EXPECT_TRUE(Shown("Canvas/StartUI/SideBar/StoreBtn/SkinTip"));
    EXPECT_TRUE(Shown("Canvas/StartUI/PropAdBtn"));
    EXPECT_EQ(start->nameInput->text, "Zed");
}

TEST_F(StartFlow, RenameStoresTheTrimmedNameWholeAndRefusesBlanks) {
    // A thousand characters in several scripts: Latin, CJK, Cyrillic, Arabic, Devanagari, emoji.
    std::string longName;
    const char* const pieces[] = {"x", "名", "Ж", "ع", "क", "😀", "é"};
    for (int i = 0; i < 1000; ++i) longName += pieces[i % 7];
    struct Case {
        std::string typed;
        std::string stored; // empty: refused
    };
    const std::vector<Case> cases = {
        {"  Speedy  ", "Speedy"},
        {"", ""},
        {"    ", ""},
        {"\u3000 \u00A0", ""},  // ideographic, plain and no-break spaces only
        {"飞奔的小砖块", "飞奔的小砖块"},
        {longName, longName},
    };
    OpenStart();
    std::string current = "Me"; // what the racer's label shows
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        testsupport::LogCapture log;
        const std::string before = PlayerSaver::GetName();
        Tap("Canvas/StartUI/NameBar/ChangeNameBtn");
        engine::InputField* field = start->nameInput.Get();
        ASSERT_TRUE(field->IsFocused());
        EXPECT_EQ(field->text, before) << "editing starts from the saved name";
        while (!field->text.empty()) field->Backspace();
        engine::Input::BeginFrame();
        engine::Input::AddText(c.typed);
        world->Step(1 / 60.0f);
        engine::Input::BeginFrame();
        engine::Input::PressKey(engine::Key::Return);
        world->Step(1 / 60.0f);
        ASSERT_FALSE(field->IsFocused());
        if (!c.stored.empty()) current = c.stored;
        EXPECT_EQ(PlayerSaver::GetName(), c.stored.empty() ? before : c.stored);
        EXPECT_EQ(playerLabel->text, current) << "the label changes at once";
        EXPECT_EQ(log.Contains("[I] 内容空"), c.stored.empty());
        if (c.stored.empty()) {
            EXPECT_EQ(field->text, c.typed) << "the field keeps what was typed";
        }
    }
    EXPECT_EQ(player->roleName, "Me") << "the race's lists take the new name from the next level on";
}

TEST_F(StartFlow, SoundToggleClicksBeforeSwitching) {
    SettingSaver::SetAudioOpen(true);
    OpenStart();
    EXPECT_FALSE(Shown("Canvas/StartUI/SideBar/SoundBtn/AudioClose"));
    Tap("Canvas/StartUI/SideBar/SoundBtn");
    EXPECT_TRUE(Clicking()) << "switching off still clicks: the click plays first";
    EXPECT_FALSE(SettingSaver::IsAudioOpen());
    EXPECT_TRUE(Shown("Canvas/StartUI/SideBar/SoundBtn/AudioClose"));
    RunFor(2);
    ASSERT_FALSE(Clicking());
    Tap("Canvas/StartUI/SideBar/SoundBtn");
    EXPECT_FALSE(Clicking()) << "switching on is silent: sound was still off for the click";
    EXPECT_TRUE(SettingSaver::IsAudioOpen());
    EXPECT_FALSE(Shown("Canvas/StartUI/SideBar/SoundBtn/AudioClose"));
}

TEST_F(StartFlow, StoreOpensOnceOverTheStartScreenAndTheTapWaitsForIt) {
    OpenStart();
    Tap("Canvas/StartUI/SideBar/StoreBtn");
    start->onStoreClick(); // a double press
    ASSERT_EQ(stack->Units().size(), 3u);
    EXPECT_EQ(stack->Units()[1].name, "StartUI");
    EXPECT_EQ(stack->Units()[2].name, "StoreUI");

    start->OnTapClick(); // reaching the start screen's handler while the store is on top
    EXPECT_TRUE(stack->HasUI("StoreUI")) << "the tap must not close the store in its place";
    EXPECT_EQ(mgr->gameState, GameState::Wait);

    stack->Pop(); // the store closes
    Step();
    AdMgr::Instance().ShowAd(AdType::FullScreen, nullptr); // a known last request
    start->OnTapClick();
    EXPECT_FALSE(stack->HasUI("StartUI"));
    EXPECT_EQ(mgr->gameState, GameState::Start);
    start->onStoreClick(); // on the frame of the tap, before the screen goes
    start->OnAdClick();
    EXPECT_FALSE(stack->HasUI("StoreUI")) << "no store over a running race";
    EXPECT_EQ(AdMgr::Instance().LastShowType(), AdType::FullScreen) << "no prop ad once the race runs";
}

TEST_F(StartFlow, PropOfferPaysOnlyForARewardThenClose) {
    OpenStart();
    Tap("Canvas/StartUI/PropAdBtn");
    EXPECT_EQ(AdMgr::Instance().LastShowType(), AdType::RewardSkill);
    // Left early: shown and closed, no reward.
    start->OnAdShow();
    start->OnAdClosed();
    EXPECT_FALSE(mgr->permanentEffect);
    EXPECT_TRUE(Shown("Canvas/StartUI/PropAdBtn"));
    // Watched to the end: the reward, then the close.
    Tap("Canvas/StartUI/PropAdBtn");
    start->OnAdShow();
    start->OnAdCompleted();
    EXPECT_FALSE(mgr->permanentEffect) << "granted on the close, not while the ad is on screen";
    start->OnAdClosed();
    EXPECT_TRUE(mgr->permanentEffect);
    EXPECT_FALSE(Shown("Canvas/StartUI/PropAdBtn")) << "the offer is taken";
}

// --- Revive screen ---

struct ReviveFlow : FlowFixture {
    ReviveUI* revive = nullptr;
    void OpenRevive() {
        Field(2);
        player->roleState = RoleState::WAIT_REVIVE;
        revive = Open<ReviveUI>();
        ASSERT_NE(revive, nullptr);
        ASSERT_FLOAT_EQ(revive->reviveTime, 5.0f) << "the template's offer length";
    }
};

TEST_F(ReviveFlow, RewardRevivesAndTheCountdownWaitsForTheAd) {
    OpenRevive();
    Tap("Canvas/ReviveUI/Panel/ReviveBtn");
    EXPECT_EQ(AdMgr::Instance().LastShowType(), AdType::RewardRevive);
    revive->OnAdShow();
    RunFor(20); // a whole ad, far longer than the offer
    ASSERT_TRUE(stack->HasUI("ReviveUI")) << "the offer must not run out under the ad";
    revive->OnAdCompleted();
    revive->OnAdClosed();
    Step();
    EXPECT_FALSE(stack->HasUI("ReviveUI"));
    EXPECT_TRUE(player->isRevive);
    EXPECT_EQ(player->roleState, RoleState::PLAY);
    EXPECT_EQ(player->GetBricks().size(), 20u);
    EXPECT_FALSE(stack->HasUI("BalanceUI"));
    EXPECT_TRUE(mgr->ranks.empty()) << "no loss recorded";
}

TEST_F(ReviveFlow, AdLeftEarlyLetsTheCountdownRunOut) {
    OpenRevive();
    RunFor(2);
    revive->OnReviveClick();
    revive->OnAdShow();
    RunFor(10);
    revive->OnAdClosed(); // no reward
    RunFor(2.5f);
    ASSERT_TRUE(stack->HasUI("ReviveUI")) << "2 s before the ad and 2.5 s after it: still within 5 s";
    RunFor(1);
    EXPECT_FALSE(stack->HasUI("ReviveUI"));
    EXPECT_EQ(player->roleState, RoleState::DIE);
    EXPECT_TRUE(stack->HasUI("BalanceUI"));
}

TEST_F(ReviveFlow, RewardAfterDeclineIsIgnored) {
    OpenRevive();
    Tap("Canvas/ReviveUI/Panel/ReviveBtn");
    // Decline and the reward on one frame.
    revive->OnNoReviveClick();
    revive->OnAdCompleted();
    revive->OnAdClosed();
    EXPECT_EQ(player->roleState, RoleState::DIE);
    EXPECT_FALSE(player->isRevive);
    EXPECT_TRUE(stack->HasUI("BalanceUI"));
    ASSERT_EQ(mgr->ranks.size(), 1u) << "one loss";
}

TEST_F(ReviveFlow, TheBackPressDeclinesButNotWhileTheAdIsOnScreen) {
    OpenRevive();
    Tap("Canvas/ReviveUI/Panel/ReviveBtn");
    revive->OnAdShow();
    session->Frame(1 / 60.0f, [] { engine::Input::PressBack(); });
    EXPECT_TRUE(stack->HasUI("ReviveUI")) << "the back press is the ad's while it is on screen";
    revive->OnAdClosed(); // left early: no reward
    session->Frame(1 / 60.0f, [] { engine::Input::PressBack(); });
    EXPECT_FALSE(stack->HasUI("ReviveUI"));
    EXPECT_EQ(player->roleState, RoleState::DIE);
    EXPECT_TRUE(stack->HasUI("BalanceUI"));
    ASSERT_EQ(mgr->ranks.size(), 1u) << "one loss";
    session->Frame(1 / 60.0f, [] { engine::Input::PressBack(); });
    EXPECT_TRUE(stack->HasUI("BalanceUI")) << "the results screen has no way back";
}

// --- Results screen ---

struct ResultsFlow : FlowFixture {
    BalanceUI* results = nullptr;
    // Ends the race as the race controller does: a win in `place`, or a loss (place 0).
    void Finish(int robots, int place) {
        Field(robots);
        stack->Push("GameUI");
        Step();
        if (place > 0) mgr->AddRank(place, "Me", true);
        mgr->GameOver(place > 0);
        results = Screen<BalanceUI>();
        ASSERT_NE(results, nullptr);
        Step();
    }
    static const std::string& Label(const engine::Handle<engine::Text>& t) { return t->text; }
};

TEST_F(ResultsFlow, ProgressBarScenesAndOutcome) {
    struct Case {
        int savedLevel, place; // place 0: a loss
        int curLevel, group;
        float target;
        int marksLit;
        bool tail;
        int from, to; // scene images shown
        std::string outcome;
    };
    const std::vector<Case> cases = {
        {1, 0, 0, 1, 10, 1, false, 0, 1, "30"},    // loss at level 1
        {9, 1, 9, 1, 100, 9, true, 1, 2, "#1"},    // the win that completes a group
        {10, 2, 10, 2, 10, 1, false, 2, 3, "#2"},  // the first level of the next group
        {4, 0, 3, 1, 40, 4, false, 3, 0, "30"},    // the last scene kind wraps to the first
        {14, 5, 14, 2, 50, 5, false, 2, 3, "5"},   // fifth of six
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.savedLevel);
        if (stack->HasUI("BalanceUI")) {
            while (stack->Pop()) {}
            mgr->ranks.clear();
            mgr->roleRanks.clear();
            mgr->robots.clear();
            grid->standTrans.clear();
            Step();
        }
        PlayerSaver::SetLevelId(c.savedLevel);
        Finish(5, c.place);
        EXPECT_EQ(results->CurLevelId(), c.curLevel);
        EXPECT_FLOAT_EQ(results->ToPercent(), c.target);
        EXPECT_EQ(Label(results->curLevelTxt), std::to_string(c.group));
        EXPECT_EQ(Label(results->nxtLevelTxt), std::to_string(c.group + 1));
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(results->fromChapters[k]->gameObject().ActiveSelf(), k == c.from) << k;
            EXPECT_EQ(results->toChapters[k]->gameObject().ActiveSelf(), k == c.to) << k;
        }
        EXPECT_EQ(Label(c.place ? results->winRankText : results->failCoinText), c.outcome);
        EXPECT_EQ(results->winObj->ActiveSelf(), c.place > 0);
        EXPECT_EQ(results->loseObj->ActiveSelf(), c.place == 0);

        RunFor(2); // more than the 103 frames of a full bar
        EXPECT_TRUE(results->IsOver());
        EXPECT_NEAR(results->proBar->Size().x, 560 * c.target / 100, 0.01f);
        for (std::size_t i = 0; i < results->proPoints.size(); ++i)
            EXPECT_EQ(results->proPoints[i]->gameObject().ActiveSelf(), int(i) < c.marksLit) << "mark " << i;
        EXPECT_EQ(results->proTail->color == results->proColor, c.tail);
    }
}

TEST_F(ResultsFlow, TrebleIsPaidOnceAfterTheRewardAndTheClose) {
    PlayerSaver::SetLevelId(25); // six racers, the grid's size, before and after the win
    PlayerSaver::SetCoin(1000);
    Finish(5, 2); // second of six: 54 coins for the place, already paid
    ASSERT_EQ(PlayerSaver::GetCoin(), 1054);
    GameUI* hud = Screen<GameUI>();
    const int adAwards = PlayerSaver::GetAdBalanceAward();

    results->OnAdCompleted(); // a reward from an ad this screen never asked for
    results->OnAdClosed();
    EXPECT_EQ(PlayerSaver::GetCoin(), 1054);

    Tap("Canvas/BalanceUI/Elements/TrebleBtn");
    EXPECT_EQ(AdMgr::Instance().LastShowType(), AdType::RewardTreble);
    results->OnAdShow();
    results->OnAdClosed(); // left early
    EXPECT_EQ(PlayerSaver::GetCoin(), 1054);
    EXPECT_TRUE(results->trebleBtn->gameObject().ActiveSelf());

    Tap("Canvas/BalanceUI/Elements/TrebleBtn");
    results->OnAdShow();
    results->OnAdCompleted();
    results->OnAdCompleted(); // reported twice
    EXPECT_EQ(PlayerSaver::GetCoin(), 1054) << "paid on the close";
    results->OnAdClosed();
    results->OnAdClosed();
    EXPECT_EQ(PlayerSaver::GetCoin(), 1054 + 3 * 54);
    EXPECT_EQ(hud->coinTxt->text, std::to_string(1054 + 3 * 54));
    EXPECT_FALSE(results->trebleBtn->gameObject().ActiveSelf());
    EXPECT_EQ(PlayerSaver::GetAdBalanceAward(), adAwards + 1);

    results->OnAdCLick(); // even reached directly, a paid offer asks for nothing more
    results->OnAdCompleted();
    results->OnAdClosed();
    EXPECT_EQ(PlayerSaver::GetCoin(), 1054 + 3 * 54);
    EXPECT_EQ(PlayerSaver::GetAdBalanceAward(), adAwards + 1);
}

// A seed whose first draw is above the interstitial chance, or at most it.
std::uint64_t SeedDrawing(bool above) {
    for (std::uint64_t seed = 1;; ++seed)
        if ((engine::Random(seed).Value() > BalanceUI::kInterstitialChance) == above) return seed;
}

struct ContinueFlow : ResultsFlow {
    // The next level's scene, small: the test only needs to see it open.
    void SmallNextScene(const std::string& name) {
        std::ofstream(assets.File("scenes/" + name + ".json")) << R"({"objects": [{"name": "NextLevelMarker"}]})";
    }
    // The ad service with an interstitial loaded.
    void InterstitialReady() {
        Network().loads = engine::ScriptedOutcome::Succeed;
        AdMgr::Instance().Init();
        Step();
        Step();
        ASSERT_NE(AdMgr::Instance().CurrentInterstitial(), nullptr);
        ASSERT_TRUE(AdMgr::Instance().CurrentInterstitial()->IsLoaded());
        Network().TakeCalls();
    }
    void Continue(bool interstitial) {
        InterstitialReady();
        PlayerSaver::SetLevelId(3);
        SmallNextScene("4");
        Finish(5, 3); // the win moves the saved level to 4
        testsupport::LogCapture log;
        Tap("Canvas/BalanceUI/Elements/OkBtn");
        results->OnOkCLick(); // a double tap
        EXPECT_FALSE(results->elements->ActiveSelf());
        EXPECT_TRUE(results->bg->gameObject().ActiveSelf());
        engine::Random::Shared().Seed(SeedDrawing(!interstitial));
        RunFor(0.6f);
        EXPECT_EQ(Find("NextLevelMarker"), nullptr) << "not before the delay";
        RunFor(0.4f);
        EXPECT_NE(Find("NextLevelMarker"), nullptr);
        int requests = 0;
        for (const std::string& line : log.lines) requests += line == "[I] Start Scene (Balance):4";
        EXPECT_EQ(requests, 1);
        EXPECT_TRUE(log.Contains("[I] 加载完成。。。"));
        EXPECT_EQ(InterstitialShown(), interstitial);
    }
    bool InterstitialShown() {
        for (const std::string& call : Network().TakeCalls())
            if (call.rfind("Show #", 0) == 0) return true;
        return false;
    }
};

TEST_F(ContinueFlow, DoubleTapContinuesOnceWithoutInterstitialAboveTheChance) { Continue(false); }

TEST_F(ContinueFlow, DoubleTapContinuesOnceWithInterstitialWithinTheChance) { Continue(true); }

TEST_F(ContinueFlow, ContinueWaitsForATrebleAdOnScreen) {
    PlayerSaver::SetCoin(0);
    PlayerSaver::SetLevelId(3);
    SmallNextScene("4");
    Finish(5, 1); // first of six: 60 coins
    Tap("Canvas/BalanceUI/Elements/TrebleBtn");
    Tap("Canvas/BalanceUI/Elements/OkBtn"); // pressed on the heels of the treble button
    DuringFrame([this] { results->OnAdShow(); });
    RunFor(3);
    ASSERT_NE(Screen<BalanceUI>(), nullptr) << "the level stays while the ad is on screen";
    DuringFrame([this] {
        results->OnAdCompleted();
        results->OnAdClosed();
    });
    EXPECT_EQ(PlayerSaver::GetCoin(), 60 + 180) << "the reward is not lost with the scene";
    EXPECT_NE(Find("NextLevelMarker"), nullptr);
}

} // namespace
