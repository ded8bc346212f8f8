// A race played with the keyboard only, through the window's event translator: Return
// presses each screen's default button (start, revive, continue) and the arrow keys steer the
// player's racer the way they say.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

#include "engine/ads/AdEventQueue.h"
#include "engine/ads/ScriptedAdNetwork.h"
#include "engine/input/SdlInput.h"
#include "game/race/GameMgr.h"
#include "game/racers/Player.h"
#include "game/screens/UIMgr.h"
#include "game/services/AdMgr.h"
#include "support/RaceFixture.h"

namespace {

SDL_Event KeyEvent(bool down, SDL_Scancode key) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = key;
    return e;
}

float YawOf(const engine::Vec3& v) { return glm::degrees(std::atan2(v.x, v.z)); }

struct KeyboardPlayTest : ::testing::Test, testsupport::RaceFixture {
    engine::ScriptedAdNetwork network;
    engine::SdlInput keys{{.tapPoint = [this] { return systems->ui.DefaultButtonPoint(); },
                           .textInput = [](bool) {}}};

    KeyboardPlayTest() {
        engine::AdEventQueue::Shared().Clear();
        network.loads = engine::ScriptedOutcome::Succeed;
        network.shows = engine::ScriptedOutcome::Succeed;
        engine::AdNetwork::SetCurrent(&network);
        AdMgr::Instance().Init();
    }
    ~KeyboardPlayTest() override {
        engine::AdNetwork::SetCurrent(nullptr);
        engine::AdEventQueue::Shared().Clear();
    }

    void KeyFrame(std::initializer_list<SDL_Event> events = {}) {
        engine::Input::BeginFrame();
        for (const SDL_Event& e : events) keys.Handle(e);
        keys.Update(1 / 60.0f);
        world->Step(1 / 60.0f);
    }
    // Return, pressed and let go, then the frames for the screen to answer.
    void PressReturn() {
        KeyFrame({KeyEvent(true, SDL_SCANCODE_RETURN)});
        KeyFrame({KeyEvent(false, SDL_SCANCODE_RETURN)});
        for (int i = 0; i < 10; ++i) KeyFrame();
    }
    GameMgr& Mgr() { return *GameMgr::Instance.Get(); }
    Player& ThePlayer() { return *Mgr().player.Get(); }
    float SteeringYaw() { return YawOf(ThePlayer().SteeringObject()->transform().Forward()); }

    // Holds a key for `frames` frames and lets it go; the yaw the steering object turned.
    float Hold(SDL_Scancode key, int frames) {
        const float before = SteeringYaw();
        KeyFrame({KeyEvent(true, key)});
        for (int i = 1; i < frames; ++i) KeyFrame();
        KeyFrame({KeyEvent(false, key)});
        float turned = SteeringYaw() - before;
        if (turned > 180) turned -= 360;
        if (turned < -180) turned += 360;
        return turned;
    }
};

TEST_F(KeyboardPlayTest, ReturnStartsRevivesAndContinuesAndTheArrowsSteerTheirWay) {
    ASSERT_TRUE(world->LoadScene("1"));
    KeyFrame();
    KeyFrame();
    ASSERT_TRUE(UIMgr::Instance->HasUI("StartUI"));
    PressReturn();
    EXPECT_FALSE(UIMgr::Instance->HasUI("StartUI")) << "Return pressed the start screen's tap area";
    for (int i = 0; i < 600 && Mgr().gameState != GameState::Play; ++i) KeyFrame();
    ASSERT_EQ(Mgr().gameState, GameState::Play);
    Player& player = ThePlayer();
    player.testBrick = true; // paves wherever the steering takes it: no fall while it turns

    // 30 frames held: down on the first, then 29 slides of 15 pixels at 120 degrees per 1080.
    const float expected = 29 * engine::VirtualFinger::kPixelsPerSecond / 60.0f * 120.0f / 1080.0f;
    const float facingBefore = YawOf(player.transform().Forward());
    EXPECT_NEAR(Hold(SDL_SCANCODE_RIGHT, 30), expected, 0.05f) << "right turns right";
    EXPECT_GT(YawOf(player.transform().Forward()), facingBefore + 10) << "and the racer turns after it";
    EXPECT_NEAR(Hold(SDL_SCANCODE_A, 30), -expected, 0.05f) << "A turns left";
    EXPECT_NEAR(Hold(SDL_SCANCODE_UP, 30), 0.0f, 1e-3f) << "forwards does not turn";

    // Into the water: the revive offer, taken with Return.
    player.testBrick = false;
    for (auto& brick : player.GetBricks()) world->Destroy(brick.Get());
    player.GetBricks().clear();
    player.transform().SetPosition({0, -2, 38});
    for (int i = 0; i < 10 && player.roleState != RoleState::WAIT_REVIVE; ++i) KeyFrame();
    ASSERT_TRUE(UIMgr::Instance->HasUI("ReviveUI"));
    // Pressed again until the ad shows (it may still be loading); the scripted ad pays at once.
    for (int i = 0; i < 20 && player.roleState == RoleState::WAIT_REVIVE; ++i) PressReturn();
    EXPECT_TRUE(player.isRevive) << "revived";
    EXPECT_FALSE(UIMgr::Instance->HasUI("ReviveUI"));

    // Into the water again: the race is lost and Return continues from the results.
    if (player.roleState != RoleState::DIE) player.transform().SetPosition({0, -2, 38});
    for (int i = 0; i < 600 && !UIMgr::Instance->HasUI("BalanceUI"); ++i) KeyFrame();
    ASSERT_TRUE(UIMgr::Instance->HasUI("BalanceUI"));
    const GameMgr* lost = GameMgr::Instance.Get();
    for (int i = 0; i < 20 && GameMgr::Instance.Get() == lost; ++i) PressReturn(); // it may still be animating in
    EXPECT_NE(GameMgr::Instance.Get(), lost) << "the next level was loaded";
}

} // namespace
