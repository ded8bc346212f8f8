// The race HUD, the start tap, the revive countdown and the results screen's finishing list,
// on the game's own screen templates.
#include <limits>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/base/Random.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/PrefsStore.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/core/GameSaveData.h"
#include "game/race/GameMgr.h"
#include "game/race/LevelStart.h"
#include "game/racers/Player.h"
#include "game/racers/Robot.h"
#include "game/screens/BalanceUI.h"
#include "game/screens/GameUI.h"
#include "game/screens/RankView.h"
#include "game/screens/ReviveUI.h"
#include "game/screens/ScreenComponents.h"
#include "game/screens/StartUI.h"
#include "game/screens/UIMgr.h"
#include "support/ScreenHarness.h"
#include "support/TempDir.h"
#include "support/TestSession.h"

using GameSaveData::PlayerSaver;

namespace {

// A level with a screen stack and a race controller, but no racing (ScreenHarness): only
// the screens run their hooks and the test sets every racer's state by hand.
struct ScreenFixture : ::testing::Test {
    testsupport::TempDir data;
    GameSession session{testsupport::TestSession(PAVERUN_SOURCE_ASSETS, data.Path())};
    engine::World* world = &session.World();
    engine::EngineSystems* systems = &session.Systems();
    testsupport::ScreenHarness level{*world, systems->ui};
    UIMgr* stack = level.stack;
    GameMgr* mgr = level.mgr;
    LevelStart* grid = level.grid;
    engine::GameObject* racers = level.racers;
    Player* player = nullptr;
    std::vector<Robot*> robots;

    ScreenFixture() {
        PlayerSaver::SetLevelId(25); // a start grid of up to 16 racers, so the grid decides
        GameSaveData::SettingSaver::SetAudioOpen(false);
    }

    template <class T>
    T* Racer(const std::string& name, int rank, float disEnd) {
        T* r = level.Racer<T>(name);
        r->rank = rank;
        r->disEnd = disEnd;
        return r;
    }
    Player* AddPlayer(int rank = -1, float disEnd = 0) {
        player = Racer<Player>("Me", rank, disEnd);
        mgr->player = player;
        return player;
    }
    Robot* AddRobot(const std::string& name, int rank = -1, float disEnd = 0) {
        Robot* r = Racer<Robot>(name, rank, disEnd);
        mgr->robots.emplace_back(r);
        robots.push_back(r);
        return r;
    }

    template <class T>
    T* Push() {
        engine::GameObject* screen = stack->Push(T::kScreenName);
        return screen ? screen->GetComponent<T>() : nullptr;
    }
    void Step(float dt = 1.0f / 60.0f) { world->Step(dt); }
    void TapOn(const std::string& path) { level.Tap(path); }
};

// --- Race HUD ---

struct HudTest : ScreenFixture {
    GameUI* hud = nullptr;

    void OpenHud() {
        hud = Push<GameUI>();
        ASSERT_NE(hud, nullptr);
        Step(); // first frame: the ranking panel hides
    }
    void EnterPlay() {
        mgr->gameState = GameState::Play;
        hud->ShowGameRank();
        Step();
    }
    std::vector<std::string> Order() const {
        std::vector<std::string> names;
        for (const auto& r : mgr->roleRanks) names.push_back(r->roleName);
        return names;
    }
    static std::string TextOf(const engine::Handle<engine::Text>& t) { return t->text; }
    static bool Shown(const engine::Handle<engine::Image>& i) { return i->gameObject().ActiveSelf(); }
};

TEST_F(HudTest, RankingWaitsForPlayThenPutsFinishersFirst) {
    AddRobot("FarRunner", -1, 80);
    AddRobot("Second", 2, 500);
    AddPlayer(-1, 3);
    AddRobot("Winner", 1, 900);
    AddRobot("NearRunner", -1, 10);
    OpenHud();
    EXPECT_FALSE(hud->rankNode->ActiveSelf()) << "hidden on the HUD's first frame";
    mgr->gameState = GameState::Play;
    Step();
    EXPECT_EQ(Order()[0], "FarRunner") << "no sorting while the panel is hidden";

    hud->ShowGameRank();
    Step();
    EXPECT_EQ(Order(), (std::vector<std::string>{"Winner", "Second", "Me", "NearRunner", "FarRunner"}))
        << "finished racers by place, whatever their distance, then the running ones by distance";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(TextOf(hud->rankNames[i]), Order()[i]) << i;
    EXPECT_EQ(TextOf(hud->rankNames[3]), "Me");
    for (const auto& coin : hud->rankCoins) EXPECT_EQ(coin->text, "");
    EXPECT_EQ(TextOf(hud->myRankTxt), "#3");
}

TEST_F(HudTest, TiesKeepTheOrderTheRankingHasAlwaysGivenThem) {
    // The ranking's sort as it always was: an exchange sort on the racers themselves. It is
    // not stable, and the order it leaves tied racers in is what the race report lists.
    auto reference = [](std::vector<const Role*> ranks) {
        auto ahead = [](const Role* a, const Role* b) {
            if (!a || !b) return a && !b;
            const bool aDone = a->rank >= 1, bDone = b->rank >= 1;
            if (aDone != bDone) return aDone;
            if (aDone) return a->rank < b->rank;
            return a->disEnd < b->disEnd;
        };
        for (std::size_t i = 0; i < ranks.size(); ++i)
            for (std::size_t j = i + 1; j < ranks.size(); ++j)
                if (ahead(ranks[j], ranks[i])) std::swap(ranks[i], ranks[j]);
        return ranks;
    };
    auto current = [&] {
        std::vector<const Role*> out;
        for (const auto& h : mgr->roleRanks) out.push_back(h.Get());
        return out;
    };
    AddPlayer(-1, 5);
    for (int i = 0; i < 13; ++i) AddRobot("R" + std::to_string(i), -1, float(i % 3));
    mgr->roleRanks.insert(mgr->roleRanks.begin() + 4, engine::Handle<Role>()); // a racer gone
    mgr->roleRanks.emplace_back();
    OpenHud();
    EnterPlay();
    std::vector<Role*> all(robots.begin(), robots.end());
    all.push_back(player);
    for (Role* r : all) r->SetEnabled(false); // the test sets their distances, not their run
    unsigned seed = 7;
    int nextPlace = 1;
    for (int frame = 0; frame < 40; ++frame) {
        const std::vector<const Role*> before = current();
        // A few racers move each frame onto a handful of distances, so ties come and go; some
        // finish.
        for (Role* r : all) {
            if (frame % 10 == 9) break; // some frames change nothing
            seed = seed * 1103515245u + 12345u;
            if ((seed >> 16) % 4 == 0 && r->rank < 1) r->disEnd = float((seed >> 8) % 4);
            if ((seed >> 20) % 53 == 0 && r->rank < 1) r->rank = nextPlace++;
        }
        Step();
        EXPECT_EQ(current(), reference(before)) << "frame " << frame;
    }
    // A distance that is not a number (a racer off the mesh) orders nothing: the two racers
    // ahead of it, out of order, still swap.
    std::vector<Role*> order;
    for (const auto& h : mgr->roleRanks)
        if (Role* r = h.Get()) order.push_back(r);
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i]->rank = -1;
        order[i]->disEnd = float(i);
    }
    std::swap(order[0]->disEnd, order[1]->disEnd);
    order.back()->disEnd = std::numeric_limits<float>::quiet_NaN();
    const std::vector<const Role*> before = current();
    Step();
    EXPECT_EQ(current(), reference(before));
}

TEST_F(HudTest, PlayerRowMarksItsPlace) {
    AddPlayer();
    for (int i = 1; i <= 4; ++i) AddRobot("R" + std::to_string(i), -1, 10.0f * float(i));
    OpenHud();
    EnterPlay();
    struct Case {
        float playerDis;
        const char* text;
        int mineRow; // ranking row with the player's background, -1 for none
    };
    for (const Case& c : {Case{5, "#1", 0}, Case{15, "#2", 1}, Case{45, "5", -1}, Case{25, "#3", 2}}) {
        player->disEnd = c.playerDis;
        Step();
        EXPECT_EQ(TextOf(hud->myRankTxt), c.text) << c.playerDis;
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Shown(hud->myRankBgs[i]), i == c.mineRow) << c.playerDis << " row " << i;
            EXPECT_NE(Shown(hud->otherRankBgs[i]), i == c.mineRow) << c.playerDis << " row " << i;
        }
    }
}

TEST_F(HudTest, AShortFieldHidesTheRowsNobodyFills) {
    AddPlayer(-1, 20);
    AddRobot("Only", -1, 10);
    OpenHud();
    EnterPlay();
    EXPECT_EQ(TextOf(hud->rankNames[0]), "Only");
    EXPECT_EQ(TextOf(hud->rankNames[1]), "Me");
    EXPECT_TRUE(Shown(hud->myRankBgs[1]));
    EXPECT_FALSE(hud->rankNames[2]->gameObject().ActiveSelf());
    EXPECT_FALSE(Shown(hud->myRankBgs[2]));
    EXPECT_FALSE(Shown(hud->otherRankBgs[2]));
    EXPECT_EQ(TextOf(hud->myRankTxt), "#2");
}

TEST_F(HudTest, CoinFigureNeverPassesTheSavedBalance) {
    AddPlayer();
    PlayerSaver::SetCoin(1000);
    OpenHud();
    EXPECT_EQ(TextOf(hud->coinTxt), "1000");
    PlayerSaver::SetCoin(1050);
    hud->UpdateCoin(100);
    EXPECT_EQ(TextOf(hud->coinTxt), "1050") << "capped by the saved balance";

    PlayerSaver::SetCoin(12345);
    hud->ShowCoin();
    EXPECT_EQ(TextOf(hud->coinTxt), "12.3K") << "after a store purchase: the short form";
    PlayerSaver::SetCoin(12400);
    hud->UpdateCoin(55);
    EXPECT_EQ(TextOf(hud->coinTxt), "12400") << "an award brings the full number back";
}

TEST_F(HudTest, PeopleAndScoreLabels) {
    AddPlayer();
    AddRobot("A");
    AddRobot("B")->isAlive = false; // spawned this frame, before its first frame: still a racer
    AddRobot("C");
    OpenHud();
    hud->ShowPeople();
    EXPECT_EQ(TextOf(hud->peopleTxt), "4");
    player->score = 7;
    hud->ShowScore();
    EXPECT_EQ(TextOf(hud->scoreTxt), "分数:7");
}

// The countdown graphic animates itself once shown: one digit a second, 3, 2, 1, then GO
// for the second in which the race has started, each digit popping in and out.
TEST_F(HudTest, CountdownCountsThreeTwoOneThenGo) {
    AddPlayer();
    OpenHud();
    engine::GameObject& countDown = *hud->timerCountDown;
    const auto drawnWidth = [&](const char* digit) {
        engine::Transform* t = countDown.transform().Find(digit);
        return t ? t->gameObject().GetComponent<engine::RectTransform>()->CanvasRect().width : -1.0f;
    };
    countDown.SetActive(true);
    struct Moment {
        float at;            // seconds since the graphic was shown
        const char* shown;   // the one digit drawn then
    };
    const char* digits[] = {"Three", "Two", "One", "Go"};
    float now = 0;
    for (const Moment m : {Moment{0.5f, "Three"}, Moment{1.5f, "Two"}, Moment{2.5f, "One"}, Moment{3.5f, "Go"}}) {
        while (now < m.at) {
            Step(0.05f);
            now += 0.05f;
        }
        for (const char* d : digits) {
            if (std::string(d) == m.shown)
                EXPECT_GT(drawnWidth(d), 100.0f) << d << " at " << m.at << " s";
            else
                EXPECT_EQ(drawnWidth(d), 0.0f) << d << " at " << m.at << " s";
        }
    }
}

// --- Start screen ---

TEST_F(ScreenFixture, StartTapPopsTheScreenAndStartsTheRace) {
    AddPlayer();
    Push<GameUI>();
    ASSERT_NE(Push<StartUI>(), nullptr);
    Step();
    TapOn("Canvas/StartUI/TapArea");
    EXPECT_FALSE(stack->HasUI("StartUI"));
    EXPECT_TRUE(stack->HasUI("GameUI"));
    EXPECT_EQ(mgr->gameState, GameState::Start);

    // A second call from a screen already popped must leave the HUD below it alone.
    StartUI* again = Push<StartUI>();
    again->OnTapClick();
    again->OnTapClick();
    EXPECT_FALSE(stack->HasUI("StartUI"));
    EXPECT_TRUE(stack->HasUI("GameUI"));
}

// --- Revive screen ---

struct ReviveTest : ScreenFixture {
    ReviveUI* revive = nullptr;

    void Open() {
        AddPlayer();
        AddRobot("A");
        AddRobot("B");
        player->roleState = RoleState::WAIT_REVIVE;
        revive = Push<ReviveUI>();
        ASSERT_NE(revive, nullptr);
        revive->reviveTime = 5;
    }
    // The lost race: the racer dead with a body again, recorded last, results open.
    void ExpectLostRace() {
        EXPECT_FALSE(stack->HasUI("ReviveUI"));
        EXPECT_EQ(player->roleState, RoleState::DIE);
        EXPECT_NE(player->gameObject().GetComponent<engine::Rigidbody>(), nullptr);
        EXPECT_TRUE(stack->HasUI("BalanceUI"));
        EXPECT_FALSE(mgr->isWin);
        ASSERT_EQ(mgr->ranks.size(), 1u);
        EXPECT_TRUE(mgr->ranks[0].isPlayer);
        EXPECT_EQ(mgr->ranks[0].rank, 3);
    }
};

TEST_F(ReviveTest, CountdownDrainsAndRunningOutLosesTheRace) {
    Open();
    for (int i = 0; i < 5; ++i) Step(0.5f);
    EXPECT_FLOAT_EQ(revive->proImg->FillAmount(), 0.5f);
    for (int i = 0; i < 5; ++i) Step(0.5f);
    ASSERT_TRUE(stack->HasUI("ReviveUI")) << "exactly the offer's length is not yet past it";
    EXPECT_FLOAT_EQ(revive->proImg->FillAmount(), 0.0f);
    Step(0.5f);
    ExpectLostRace();
}

TEST_F(ReviveTest, DecliningLosesTheRaceOnce) {
    Open();
    Step();
    TapOn("Canvas/ReviveUI/Panel/NoReviveBtn");
    ExpectLostRace();
}

TEST_F(ReviveTest, CountdownAndDeclineInOneFrameEndTheOfferOnce) {
    Open();
    Step();
    revive->OnNoReviveClick();
    revive->OnNoReviveClick(); // the screen is still there until the frame ends
    ExpectLostRace();
}

// --- Results screen: the finishing list ---

struct BalanceTest : ScreenFixture {
    BalanceUI* results = nullptr;

    struct Row {
        std::string resource, rank, name, coin;
        bool white;
    };
    // The rows on show, in order (rows being replaced are hidden until they go).
    std::vector<Row> Rows() const {
        std::vector<Row> rows;
        engine::Transform& box = results->rankContainer->transform();
        for (std::size_t i = 0; i < box.ChildCount(); ++i) {
            engine::GameObject& o = box.GetChild(i)->gameObject();
            if (!o.ActiveSelf()) continue;
            RankView* v = o.GetComponent<RankView>();
            rows.push_back({o.Name(), v->rankTxt->text, v->nameTxt->text, v->coinTxt->text,
                            v->rankTxt->color == engine::Color{1, 1, 1, 1}});
        }
        return rows;
    }
    std::multiset<std::string> Names() const {
        std::multiset<std::string> names;
        for (const Row& r : Rows()) names.insert(r.name);
        return names;
    }
    std::multiset<std::string> Everyone() const {
        std::multiset<std::string> names{"Me"};
        for (Robot* r : robots) names.insert(r->roleName);
        return names;
    }
};

TEST_F(BalanceTest, RowsShowPlacesNamesAndAwards) {
    AddPlayer();
    for (int i = 1; i <= 5; ++i) AddRobot("R" + std::to_string(i));
    for (int place = 1; place <= 4; ++place) mgr->AddRank(place, "R" + std::to_string(place), false);
    mgr->AddRank(5, "Me", true);
    results = Push<BalanceUI>();
    ASSERT_NE(results, nullptr);
    results->Init(PlayerSaver::GetLevelId() - 1);
    EXPECT_EQ(results->CurLevelId(), 24);
    results->UpdateShowRank();

    const std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 6u);
    const std::vector<std::vector<std::string>> expected = {
        {"RankItem", "#1", "R1", "+60"}, {"RankItem", "#2", "R2", "+54"}, {"RankItem", "#3", "R3", "+48"},
        {"RankItem", "4", "R4", "+42"},  {"MyRankItem", "5", "Me", "+36"},
        {"RankItem", "#?", "R5", ""}}; // the one robot still running, not a name shown twice
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ((std::vector<std::string>{rows[i].resource, rows[i].rank, rows[i].name, rows[i].coin}), expected[i])
            << "row " << i;
        EXPECT_EQ(rows[i].white, i >= 3) << "row " << i << ": podium places keep the template's colour";
    }

    results->UpdateShowRank();
    EXPECT_EQ(Rows().size(), 6u) << "a rebuild replaces the rows";
}

TEST_F(BalanceTest, RandomNamesListEveryRacerOnceAsRobotsFinish) {
    // After a loss: the player recorded last, then each robot in turn finishing first.
    for (int finisher = 0; finisher < 3; ++finisher) {
        SCOPED_TRACE(finisher);
        mgr->ranks.clear();
        robots.clear();
        mgr->robots.clear();
        mgr->roleRanks.clear();
        grid->standTrans.clear();
        stack->Pop();
        Step();
        engine::Random::Shared().Seed(7);
        AddPlayer();
        for (const char* name : {"A", "B", "C"}) AddRobot(name);
        mgr->GameOver(false);
        results = stack->FindUI("BalanceUI")->GetComponent<BalanceUI>();
        std::vector<Row> rows = Rows();
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(Names(), Everyone());
        for (int i = 0; i < 3; ++i) EXPECT_EQ(rows[i].rank, "#?");
        EXPECT_EQ(rows[3].rank + " " + rows[3].name + " " + rows[3].coin, "4 Me +30");

        const std::string name = robots[finisher]->roleName;
        const std::vector<std::string> before = results->RandomRankNames();
        mgr->AddRank(1, name, false); // tells the screen, which drops place 1's random name
        const std::vector<std::string>& after = results->RandomRankNames();
        EXPECT_EQ(after.size(), before.size() - 1);
        EXPECT_EQ(std::count(after.begin(), after.end(), name), 0) << "the finisher is no longer random";
        EXPECT_EQ(std::set<std::string>(after.begin(), after.end()).size(), after.size()) << "no repeats";
        results->ReplaceRandomRankName(9, "A");
        EXPECT_EQ(results->RandomRankNames().size(), after.size()) << "a place past the list changes nothing";

        results->UpdateShowRank(); // the finisher reached its stand
        rows = Rows();
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows[0].rank + " " + rows[0].name, "#1 " + name);
        EXPECT_EQ(Names(), Everyone()) << "every racer once, also past the end of the random names";
    }
}

TEST_F(BalanceTest, ARobotThatFinishedBeforeTheScreenOpenedIsListedOnlyInItsPlace) {
    // The screen's random order changes with the seed; over these seeds a finisher stands
    // among the random names for an open place more than once.
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        while (stack->Pop()) {}
        mgr->ranks.clear();
        robots.clear();
        mgr->robots.clear();
        mgr->roleRanks.clear();
        grid->standTrans.clear();
        Step();
        engine::Random::Shared().Seed(seed);
        AddPlayer();
        for (const char* name : {"A", "B", "C"}) AddRobot(name);
        mgr->AddRank(1, "A", false); // the screen is not open yet
        mgr->AddRank(2, "Me", true);
        results = Push<BalanceUI>();
        ASSERT_NE(results, nullptr);
        results->Init(PlayerSaver::GetLevelId() - 1);
        results->UpdateShowRank();
        std::vector<Row> rows = Rows();
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows[0].rank + " " + rows[0].name, "#1 A");
        EXPECT_EQ(Names(), Everyone());

        mgr->AddRank(3, "C", false); // with the screen open
        results->UpdateShowRank();
        rows = Rows();
        ASSERT_EQ(rows.size(), 4u);
        EXPECT_EQ(rows[2].rank + " " + rows[2].name, "#3 C");
        EXPECT_EQ(rows[3].rank + " " + rows[3].name, "#? B");
        EXPECT_EQ(Names(), Everyone());
    }
}

TEST_F(BalanceTest, PlacesPastTheTenthShowTheRemainingRobots) {
    AddPlayer();
    for (int i = 0; i < 12; ++i) AddRobot("Bot" + std::to_string(i));
    mgr->GameOver(false);
    results = stack->FindUI("BalanceUI")->GetComponent<BalanceUI>();
    EXPECT_EQ(results->RandomRankNames().size(), 10u) << "at most ten random names";
    const std::vector<Row> rows = Rows();
    ASSERT_EQ(rows.size(), 13u);
    EXPECT_EQ(Names(), Everyone());
    EXPECT_EQ(rows.back().resource, "MyRankItem");
    EXPECT_EQ(rows.back().rank, "13");
}

} // namespace
