// Bad input on the real game: every button of every screen lies within the window and is
// reached by a press at its centre at any window size, portrait or landscape; and presses
// anywhere, at any speed, on every screen the autopilot's runs go through never crash the
// game, never leave an error, and never pay more than the rules allow.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "engine/ads/AdPanelView.h"
#include "engine/input/Input.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "game/core/GameSaveData.h"
#include "game/core/Global.h"
#include "game/race/GameMgr.h"
#include "game/race/LevelEnd.h"
#include "game/screens/BalanceUI.h"
#include "game/screens/ScreenWidgets.h"
#include "game/screens/StoreUI.h"
#include "game/screens/UIMgr.h"
#include "support/LogCapture.h"
#include "support/RaceFixture.h"
#include "support/TempDir.h"
#include "support/TestSession.h"

using GameSaveData::PlayerSaver;

namespace {

struct Size {
    int width, height;
};
// From the smallest phone to a 4K tablet, portrait and landscape.
const std::vector<Size> kSizes = {{320, 480},   {360, 640},   {540, 960},   {1080, 1920}, {1080, 2400}, {1536, 2048},
                                  {2160, 3840}, {480, 320},   {960, 540},   {1920, 1080}, {2400, 1080}, {3840, 2160}};

bool Inside(const engine::Rect& inner, const engine::Rect& outer) {
    constexpr float kSlack = 0.5f; // canvas units of rounding
    return inner.x >= outer.x - kSlack && inner.y >= outer.y - kSlack &&
           inner.x + inner.width <= outer.x + outer.width + kSlack &&
           inner.y + inner.height <= outer.y + outer.height + kSlack;
}

engine::Button* ButtonAbove(engine::GameObject* hit) {
    for (engine::Transform* t = hit ? &hit->transform() : nullptr; t; t = t->Parent())
        if (auto* b = t->gameObject().GetComponent<engine::Button>()) return b;
    return nullptr;
}

engine::ScrollRect* ScrollAbove(const engine::GameObject& object) {
    for (engine::Transform* t = object.transform().Parent(); t; t = t->Parent())
        if (auto* s = t->gameObject().GetComponent<engine::ScrollRect>()) return s;
    return nullptr;
}

struct ReachTest : ::testing::Test, testsupport::RaceFixture {
    ~ReachTest() override { engine::Screen::SetSize(540, 960); }

    // Every shown button under `screen`: within the window and the first thing a press at
    // its centre reaches. A tile of a scroll view counts where its view shows it, and the
    // view itself must lie within the window.
    void CheckButtons(engine::GameObject& screen, const std::string& what, bool hasButtons = true) {
        systems->ui.UpdateLayout();
        int checked = 0;
        for (engine::Button* button : screen.GetComponentsInChildren<engine::Button>()) {
            if (!button->gameObject().ActiveInHierarchy()) continue;
            const auto& rect = *button->gameObject().GetComponent<engine::RectTransform>();
            const engine::Canvas& canvas = *rect.GetCanvas();
            const engine::Rect box = rect.CanvasRect();
            const std::string name = what + " " + button->gameObject().Name();
            if (engine::ScrollRect* scroll = ScrollAbove(button->gameObject())) {
                const engine::Rect view = scroll->ViewRect()->CanvasRect();
                EXPECT_TRUE(Inside(view, canvas.CanvasRect())) << name << ": its scroll view is off the window";
                if (!view.Contains(box.Center())) continue; // scrolled out of view: reached by scrolling
            } else {
                EXPECT_TRUE(Inside(box, canvas.CanvasRect())) << name << " is off the window";
            }
            const engine::Vec2 pixel = canvas.CanvasToScreen(box.Center());
            EXPECT_EQ(ButtonAbove(systems->ui.Raycast(pixel)), button) << name << " is covered at its centre";
            ++checked;
        }
        if (hasButtons) {
            EXPECT_GT(checked, 0) << what << " shows no button";
        }
    }
};

TEST_F(ReachTest, EveryButtonOfEveryScreenIsOnTheWindowAndReachableAtEveryWindowSize) {
    testsupport::LogCapture log;
    ASSERT_TRUE(world->LoadScene("1"));
    Frame();
    UIMgr& stack = *UIMgr::Instance.Get();
    for (const char* name : {"StoreUI", "ReviveUI", "BalanceUI"}) ASSERT_NE(stack.Push(name), nullptr) << name;
    RunFor(1.0f); // every screen's first frame, and the store's opening animation
    StoreUI* store = UIMgr::FindScreen<StoreUI>();
    BalanceUI* results = UIMgr::FindScreen<BalanceUI>();
    ASSERT_TRUE(store && results);

    // Each screen over the screens that lie under it in a game.
    const std::map<std::string, std::vector<std::string>> under = {
        {"GameUI", {}}, {"StartUI", {"GameUI"}}, {"StoreUI", {"GameUI", "StartUI"}},
        {"ReviveUI", {"GameUI"}}, {"BalanceUI", {"GameUI"}}};
    const auto show = [&](const std::string& top) {
        const std::vector<std::string>& below = under.at(top);
        for (const UIMgr::Unit& u : stack.Units())
            u.ui->SetActive(u.name == top || std::find(below.begin(), below.end(), u.name) != below.end());
        return stack.FindUI(top);
    };
    for (const Size size : kSizes) {
        engine::Screen::SetSize(size.width, size.height);
        const std::string at = std::to_string(size.width) + "x" + std::to_string(size.height);
        CheckButtons(*show("GameUI"), at + " GameUI", false); // the race's screen takes drags, not presses
        for (const char* top : {"StartUI", "ReviveUI"}) CheckButtons(*show(top), at + " " + top);
        for (int page : {StoreUI::kBrickPage, StoreUI::kSkinPage}) {
            store->OnPageUnCheck(page);
            CheckButtons(*show("StoreUI"), at + " StoreUI page " + std::to_string(page));
        }
        for (bool won : {true, false}) {
            screens::SetShown(results->winObj, won);
            screens::SetShown(results->loseObj, !won);
            CheckButtons(*show("BalanceUI"), at + (won ? " BalanceUI won" : " BalanceUI lost"));
        }
        // The ad panel over the busiest screen.
        show("StoreUI");
        engine::GameObject* panel = world->Instantiate(engine::AdPanelView::kTemplate);
        ASSERT_NE(panel, nullptr);
        panel->GetComponent<engine::Canvas>()->sortOrder = engine::AdPanelView::kSortOrder;
        CheckButtons(*panel, at + " AdPanel");
        panel->SetActive(false);
        world->Destroy(panel);
    }
    EXPECT_EQ(log.CountLevel('E'), 0);
}

// Random presses over whatever is on screen while the autopilot plays: quick taps, bursts
// on one button, within a frame and across frames, drags, and back presses, at a small
// portrait, a tall and a landscape window.
struct Presser {
    std::mt19937 random;
    engine::World* world = nullptr;
    int holdFrames = 0;
    engine::Vec2 at{0.0f};

    float Chance() { return std::uniform_real_distribution<float>(0, 1)(random); }
    engine::Vec2 Anywhere() {
        return {std::uniform_real_distribution<float>(0, float(engine::Screen::Width()))(random),
                std::uniform_real_distribution<float>(0, float(engine::Screen::Height()))(random)};
    }
    // The centre of a button on screen, at random: presses that find the reward buttons.
    std::optional<engine::Vec2> AnyButton() {
        std::vector<engine::Vec2> points;
        for (engine::Button* b : world->ActiveScene().FindObjectsOfType<engine::Button>()) {
            const auto* rect = b->gameObject().GetComponent<engine::RectTransform>();
            const engine::Canvas* canvas = rect ? rect->GetCanvas() : nullptr;
            if (b->gameObject().ActiveInHierarchy() && canvas)
                points.push_back(canvas->CanvasToScreen(rect->CanvasRect().Center()));
        }
        if (points.empty()) return std::nullopt;
        return points[std::uniform_int_distribution<std::size_t>(0, points.size() - 1)(random)];
    }
    static void Tap(engine::Vec2 p) {
        engine::Input::SetPointer(p, true);
        engine::Input::SetPointer(p, false);
    }

    void Feed() {
        if (holdFrames > 0) {
            // A drag wanders, then lets go.
            at += engine::Vec2(std::uniform_real_distribution<float>(-40, 40)(random),
                               std::uniform_real_distribution<float>(-40, 40)(random));
            engine::Input::SetPointer(at, --holdFrames > 0);
            return;
        }
        // Mostly the player sits an ad out: the rewards get paid, and tested.
        const auto* panel = world->GetSystem<engine::AdPanelView>();
        if (panel && panel->Panel() && Chance() < 0.97f) return;
        const float r = Chance();
        if (r < 0.03f) {
            Tap(Anywhere());
        } else if (r < 0.07f) {
            if (auto p = AnyButton()) {
                Tap(*p);
                if (Chance() < 0.5f) Tap(*p); // a double tap inside one frame
                at = *p;
                if (Chance() < 0.5f) holdFrames = 1; // and one more press, on the next frame
            }
        } else if (r < 0.08f) {
            at = Anywhere();
            holdFrames = std::uniform_int_distribution<int>(2, 40)(random);
            engine::Input::SetPointer(at, true);
        } else if (r < 0.085f) {
            engine::Input::PressBack();
        }
    }
};

TEST(RandomPresses, OverEveryScreenNeverCrashLeaveAnErrorOrPayMoreThanTheRulesAllow) {
    const std::vector<Size> sizes = {{320, 480}, {1080, 2400}, {1920, 1080}};
    for (std::size_t run = 0; run < sizes.size(); ++run) {
        const Size size = sizes[run];
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        testsupport::TempDir data;
        testsupport::LogCapture log;
        SessionSettings settings = testsupport::TestSession(testsupport::RepoAssets(), data.Path());
        settings.seed = 31 + run;
        settings.firstScene = "boot";
        settings.autoplay = true;
        settings.levels = 3;
        settings.frames = 7200;
        settings.adFailRate = 0.1;
        GameSession session(settings);
        engine::Screen::SetSize(size.width, size.height);
        Presser presser{std::mt19937(unsigned(run) + 5)};
        presser.world = &session.World();

        const auto owned = [] { return Global::Instance().OwnSkinCount() + Global::Instance().OwnBrickCount(); };
        session.Frame(GameSession::kFixedStep); // the boot scene reads the fresh progress
        const int ownedAtStart = owned();
        int coins = PlayerSaver::GetCoin(), adDraws = PlayerSaver::GetAdDraw(), trebles = PlayerSaver::GetAdBalanceAward();
        int rewardsEarned = 0;
        std::size_t linesSeen = 0;
        engine::Handle<GameMgr> level; // a handle: the next level's controller may reuse the address
        int levelRise = 0, levelTrebles = 0;
        while (!session.Over()) {
            session.Frame(GameSession::kFixedStep, [&] { presser.Feed(); });
            for (; linesSeen < log.lines.size(); ++linesSeen)
                rewardsEarned += log.lines[linesSeen].rfind("[I] AdMgr HandleRewardedAdRewarded", 0) == 0;
            if (GameMgr::Instance.Get() != level.Get()) {
                level = GameMgr::Instance.Get();
                levelRise = levelTrebles = 0;
            }
            const int nowCoins = PlayerSaver::GetCoin(), nowDraws = PlayerSaver::GetAdDraw(),
                      nowTrebles = PlayerSaver::GetAdBalanceAward();
            ASSERT_GE(nowCoins, 0);
            ASSERT_LE(nowDraws - adDraws, 1) << "one free draw at a time";
            ASSERT_LE(nowTrebles - trebles, 1) << "one treble at a time";
            levelRise += std::max(0, nowCoins - coins);
            levelTrebles += nowTrebles - trebles;
            coins = nowCoins;
            adDraws = nowDraws;
            trebles = nowTrebles;
            ASSERT_LE(levelTrebles, 1) << "a level's coins are trebled once";
            ASSERT_LE(adDraws + trebles, rewardsEarned) << "every reward paid was earned by an ad watched to its end";
            if (level && level->levelEnd) {
                // The place's coins, the finish platform's (at most the last one's multiple), a treble.
                const int most = level->GetCoinByRank(1) * (1 + int(level->levelEnd->scoreEnds.size()) + 3);
                ASSERT_LE(levelRise, most) << "more coins than a level can give";
            }
        }
        EXPECT_EQ(owned() - ownedAtStart, PlayerSaver::GetCoinBuy() + adDraws) << "every draw paid for is an item won";
        for (const std::string& line : log.lines) EXPECT_NE(line.rfind("[E]", 0), 0u) << line;
    }
    engine::Screen::SetSize(540, 960);
}

} // namespace
