// The autopilot on a real level, pressing through the same pointer a finger uses: its
// answers to the revive offer land even though it was steering when the offer opened.
#include <gtest/gtest.h>

#include "engine/ads/ScriptedAdNetwork.h"
#include "game/pilot/Autopilot.h"
#include "game/race/GameMgr.h"
#include "game/racers/Player.h"
#include "game/screens/UIMgr.h"
#include "game/services/AdMgr.h"
#include "support/RaceFixture.h"

namespace {

struct ScriptedAds {
    engine::ScriptedAdNetwork network;
};

// Bases are built in order: the network is there before the session that talks to it.
struct PilotTest : ::testing::Test, ScriptedAds, testsupport::RaceFixture {
    PilotTest() : RaceFixture(&network) {
        network.loads = engine::ScriptedOutcome::Succeed;
        network.shows = engine::ScriptedOutcome::Succeed; // every ad is watched to its end
        AdMgr::Instance().Init();
    }

    void Fly(Autopilot& pilot) {
        engine::Input::BeginFrame();
        pilot.Drive(*world);
        world->Step(1 / 60.0f);
    }
};

TEST_F(PilotTest, AnswersTheReviveOfferWhileItsSteeringFingerIsDown) {
    struct Case {
        const char* name;
        float reviveAd, reviveDecline;
        bool revived;
    };
    for (const Case c : {Case{"take the ad", 1, 0, true}, Case{"decline", 0, 1, false}}) {
        SCOPED_TRACE(c.name);
        Autopilot::Shares shares;
        shares.storeVisit = shares.propAd = 0;
        shares.reviveAd = c.reviveAd;
        shares.reviveDecline = c.reviveDecline;
        Autopilot pilot(3, shares);
        ASSERT_TRUE(world->LoadScene("1"));
        for (int i = 0; i < 900 && !(GameMgr::Instance && GameMgr::Instance->gameState == GameState::Play &&
                                     engine::Input::PointerHeld());
             ++i)
            Fly(pilot);
        ASSERT_TRUE(engine::Input::PointerHeld()) << "the pilot steers";
        Player& player = *GameMgr::Instance->player.Get();

        // Into the first water gap, the finger still down.
        engine::GameObject* gap = world->ActiveScene().FindObject("Lane0");
        ASSERT_NE(gap, nullptr);
        player.transform().SetPosition(gap->transform().Position() + engine::Vec3(0, -2, 0));
        for (int i = 0; i < 30 && !UIMgr::Instance->HasUI("ReviveUI"); ++i) Fly(pilot);
        ASSERT_TRUE(UIMgr::Instance->HasUI("ReviveUI"));
        ASSERT_TRUE(engine::Input::PointerHeld());
        for (int i = 0; i < 120 && UIMgr::Instance->HasUI("ReviveUI"); ++i) Fly(pilot);

        EXPECT_FALSE(UIMgr::Instance->HasUI("ReviveUI")) << "answered well before the offer runs out";
        EXPECT_EQ(player.isRevive, c.revived);
        EXPECT_EQ(player.roleState, c.revived ? RoleState::PLAY : RoleState::DIE);
        EXPECT_EQ(UIMgr::Instance->HasUI("BalanceUI"), !c.revived);
        const Autopilot::Activity& a = pilot.GetActivity();
        EXPECT_EQ(a.reviveOffers, 1);
        EXPECT_EQ(a.reviveAdRequests, c.revived ? 1 : 0);
        EXPECT_EQ(a.revivesDeclined, c.revived ? 0 : 1);
    }
}

} // namespace
