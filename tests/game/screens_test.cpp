// The screen stack and the coin text.
#include <fstream>
#include <gtest/gtest.h>

#include "game/screens/UIMgr.h"
#include "game/screens/Util.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "support/TestSession.h"

namespace {

// The expected texts fix the rounding: digits past the first decimal are dropped, so 1999999 gives
// 1.9M and not 2M, and a zero decimal goes too, so 1099 gives 1K. Numbers below 1000 stay as they
// are, and so do negative ones of any size tested here, such as -5000. The last case is the
// largest 32-bit int.
TEST(Util, ShortNumCutsToOneDecimal) {
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "0"},        {999, "999"},      {-1500, "-1500"},   {-5000, "-5000"},    {1000, "1K"},
        {1099, "1K"},    {1100, "1.1K"},    {1234, "1.2K"},     {9999, "9.9K"},      {15500, "15.5K"},
        {999999, "999.9K"}, {1000000, "1M"}, {1999999, "1.9M"}, {2147483647, "2147.4M"}};
    for (const auto& [num, text] : cases) EXPECT_EQ(Util::ShortNum(num), text) << num;
}

// Members are destroyed in reverse order, so the session goes before the two folders it was given.
// The raw pointers reach into the session's world and are valid only while it lives.
struct ScreenStackTest : ::testing::Test {
    testsupport::TempDir data;
    testsupport::TempDir assets;
    std::unique_ptr<GameSession> session;
    engine::World* world = nullptr;
    UIMgr* stack = nullptr;

    ScreenStackTest() {
        std::filesystem::create_directories(assets.File("ui"));
        // Each template holds a single bare object named after its screen. ReviveUI gets none,
        // which the missing-template test relies on.
        for (const char* name : {"GameUI", "StoreUI"})
            std::ofstream(assets.File(std::string("ui/") + name + ".json"))
                << R"({"objects": [{"name": ")" << name << R"("}]})";
        session = std::make_unique<GameSession>(testsupport::TestSession(assets.Path(), data.Path()));
        world = &session->World();
        world->CreateObject("Canvas");
        stack = world->CreateObject("UI")->AddComponent<UIMgr>();
    }
};

TEST_F(ScreenStackTest, PushFindAndPopByName) {
    EXPECT_EQ(UIMgr::Instance.Get(), stack);
    engine::GameObject* game = stack->Push("GameUI");
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->transform().Parent()->gameObject().Name(), "Canvas");
    engine::GameObject* store = stack->Push("StoreUI");
    EXPECT_EQ(stack->Push("StoreUI"), nullptr) << "a second store screen is refused";
    EXPECT_EQ(stack->FindUI("StoreUI"), store);
    EXPECT_EQ(game->transform().GetSiblingIndex(), 0);
    EXPECT_EQ(store->transform().GetSiblingIndex(), 1) << "later screens draw over earlier ones";

    // The handle compares equal to null once its object is destroyed, which the raw pointer could
    // not show.
    engine::Handle<engine::GameObject> storeHandle = store;
    EXPECT_TRUE(stack->Pop());
    EXPECT_FALSE(stack->HasUI("StoreUI")) << "gone from the stack at once";
    EXPECT_NE(storeHandle, nullptr) << "its object stays until the end of the frame";
    // Pop only takes the screen off the stack; stepping one frame is what lets its object go.
    world->Step(1 / 60.f);
    EXPECT_EQ(storeHandle, nullptr);
    EXPECT_TRUE(stack->Pop());
    EXPECT_FALSE(stack->Pop()) << "empty stack";
}

TEST_F(ScreenStackTest, AMissingTemplateOpensNothingAndSaysWhy) {
    testsupport::LogCapture log;
    EXPECT_EQ(stack->Push("ReviveUI"), nullptr);
    EXPECT_FALSE(stack->HasUI("ReviveUI"));
    EXPECT_TRUE(log.ContainsPrefix("[E] Cannot instantiate \"ui/ReviveUI\""));
}

} // namespace
