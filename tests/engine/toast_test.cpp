// The toast: a message over every screen that takes no press, shown in full for a while,
// then faded out on real time and gone.
#include <gtest/gtest.h>

#include "engine/input/Input.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toast.h"
#include "engine/ui/UiSystem.h"

using namespace engine;

namespace {

// The engine input is shared static state, so it is reset on both sides of each test. World is
// declared before the UiSystem built on it, and so outlives it.
struct ToastTest : ::testing::Test {
    AssetReader assets{"."};
    ComponentRegistry registry;
    World world{assets, registry};
    UiSystem ui{world};
    ToastTest() {
        Input::Reset();
        world.AddSystem(&ui);
    }
    ~ToastTest() override { Input::Reset(); }
    // Real seconds of frames; the game clock is stopped, as under a pause.
    void Run(float seconds) {
        world.Clock().timeScale = 0;
        // The half rounds to the nearest whole frame: 0.1 s gives 6.5, cut to 6 steps.
        for (int i = 0; i < int(seconds * 60.0f + 0.5f); ++i) world.Step(1.0f / 60.0f);
    }
    // Needs a toast on show, since Shown() is dereferenced unchecked.
    Text* Label() const { return Toast::Shown()->gameObject().GetComponentInChildren<Text>(); }
};

TEST_F(ToastTest, ShowsItsTextOverEveryScreenAndLetsPressesThrough) {
    GameObject* screen = world.CreateObject("Screen");
    screen->AddComponent<Canvas>()->sortOrder = 30000;
    GameObject* button = world.CreateObject("Button", &screen->transform());
    auto* rect = button->AddComponent<RectTransform>();
    // Anchors from 0 to 1 with no extra size stretch the button over the whole screen, so it lies
    // under the label wherever that is placed.
    rect->anchorMin = Vec2(0.0f);
    rect->anchorMax = Vec2(1.0f);
    rect->sizeDelta = Vec2(0.0f);
    button->AddComponent<Image>();
    button->AddComponent<Button>();

    GameObject* root = Toast::Show(world, "已复制 Copied");
    ASSERT_TRUE(root);
    EXPECT_EQ(ui.CanvasesTopFirst().front(), root->GetComponent<Canvas>()) << "drawn over the ad panel too";
    EXPECT_EQ(Label()->text, "已复制 Copied");
    const auto at = ui.ScreenPointOf(*Label()->rectTransform());
    ASSERT_TRUE(at) << "on screen";
    EXPECT_EQ(ui.Raycast(*at), button) << "the button under the toast still takes the press";
}

TEST_F(ToastTest, StaysInFullThenFadesOutAndIsGoneEvenWhileTheGameIsPaused) {
    Toast::Show(world, "hello");
    Run(Toast::kShownSeconds - 0.1f);
    ASSERT_TRUE(Toast::Shown());
    EXPECT_FLOAT_EQ(Label()->color.a, 1.0f);
    // The 0.1 s finishes the full-strength time and the rest is half the fade, hence an alpha near
    // 0.5; the tolerance takes up frame rounding.
    Run(0.1f + Toast::kFadeSeconds / 2);
    ASSERT_TRUE(Toast::Shown());
    EXPECT_NEAR(Label()->color.a, 0.5f, 0.05f);
    Run(Toast::kFadeSeconds / 2 + 0.1f);
    EXPECT_FALSE(Toast::Shown());
    EXPECT_TRUE(world.ActiveScene().FindObjectsOfType<Canvas>().empty()) << "nothing of it is left";
}

TEST_F(ToastTest, ANewToastReplacesOneStillShowing) {
    Toast::Show(world, "first");
    Run(1.0f);
    Toast::Show(world, "second");
    Run(0.1f);
    ASSERT_EQ(world.ActiveScene().FindObjectsOfType<Toast>().size(), 1u);
    EXPECT_EQ(Toast::Shown()->Message(), "second");
    // With the 0.1 s above this ends 0.1 s short of the second toast's full time, but 0.9 s past
    // the first one's.
    Run(Toast::kShownSeconds - 0.2f);
    EXPECT_TRUE(Toast::Shown()) << "the new one has its own full time";
}

} // namespace
