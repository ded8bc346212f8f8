// The UI toolkit driven as a finger would: input injected, World::Step, then what the
// widgets did. Screen 540 x 960 pixels with the 1080 x 1920 reference, so one pixel is two
// canvas units and pixel y runs down from the top.
#include <gtest/gtest.h>

#include "engine/data/LoadError.h"
#include "engine/input/Input.h"
#include "engine/scene/Event.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LinearLayoutGroup.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiComponents.h"
#include "engine/ui/UiSystem.h"
#include "engine/base/Utf8.h"

using namespace engine;

namespace {

void ExpectRect(const Rect& r, float x, float y, float w, float h, const std::string& what = "") {
    EXPECT_NEAR(r.x, x, 1e-3) << what;
    EXPECT_NEAR(r.y, y, 1e-3) << what;
    EXPECT_NEAR(r.width, w, 1e-3) << what;
    EXPECT_NEAR(r.height, h, 1e-3) << what;
}

// Canvas units to screen pixels on the default screen.
Vec2 Px(float x, float y) { return Vec2(x * 0.5f, 960.0f - y * 0.5f); }

struct UiTest : ::testing::Test {
    AssetReader assets{"."};
    ComponentRegistry registry;
    World world{assets, registry};
    UiSystem ui{world};
    GameObject* canvas = nullptr;

    UiTest() {
        Input::Reset();
        RegisterUiComponents(registry);
        world.AddSystem(&ui);
        canvas = MakeCanvas("Canvas", 0);
    }
    ~UiTest() override { Input::Reset(); }

    GameObject* MakeCanvas(const std::string& name, int sortOrder) {
        GameObject* o = world.CreateObject(name);
        o->AddComponent<Canvas>()->sortOrder = sortOrder;
        o->AddComponent<RectTransform>();
        return o;
    }
    // A widget whose anchoredPosition is its lower-left corner in the parent's rectangle.
    RectTransform* Widget(const std::string& name, GameObject* parent, Rect r) {
        GameObject* o = world.CreateObject(name, &parent->transform());
        auto* rt = o->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = rt->pivot = Vec2(0.0f);
        rt->anchoredPosition = r.Min();
        rt->sizeDelta = r.Size();
        return rt;
    }
    GameObject* Box(const std::string& name, GameObject* parent, Rect r) {
        GameObject& o = Widget(name, parent, r)->gameObject();
        o.AddComponent<Image>();
        return &o;
    }
    Button* MakeButton(const std::string& name, GameObject* parent, Rect r, int* clicks) {
        auto* b = Box(name, parent, r)->AddComponent<Button>();
        if (clicks) b->onClick.AddListener([clicks] { ++*clicks; });
        return b;
    }

    void Step() { world.Step(1.0f / 60.0f); }
    void Finger(Vec2 pixel, bool down) {
        Input::BeginFrame();
        Input::SetPointer(pixel, down);
        Step();
    }
    void Tap(Vec2 pixel) {
        Finger(pixel, true);
        Finger(pixel, false);
    }
    void TapOn(GameObject* o) { Tap(*ui.ScreenPointOf(*o->GetComponent<RectTransform>())); }
    void Type(const std::string& text) {
        Input::BeginFrame();
        Input::AddText(text);
        Step();
    }
    void Press(Key key) {
        Input::BeginFrame();
        Input::PressKey(key);
        Step();
    }
    std::string HitName(Vec2 pixel) {
        GameObject* hit = ui.Raycast(pixel);
        return hit ? hit->Name() : "";
    }
};

// --- Input ---

TEST(InputTest, EdgesComeFromTheHeldStateAndLastOneFrame) {
    Input::Reset();
    Input::BeginFrame();
    Input::SetPointer({10, 20}, true);
    EXPECT_TRUE(Input::PointerDown());
    EXPECT_TRUE(Input::PointerHeld());
    EXPECT_FALSE(Input::PointerUp());
    Input::BeginFrame();
    Input::SetPointer({15, 25}, true);
    EXPECT_FALSE(Input::PointerDown()) << "still held is not a new press";
    EXPECT_EQ(Input::PointerPosition(), Vec2(15, 25));
    Input::BeginFrame();
    Input::SetPointer({15, 25}, false);
    EXPECT_TRUE(Input::PointerUp());
    EXPECT_FALSE(Input::PointerHeld());
    // A tap that goes down and up between two frames reports both edges.
    Input::BeginFrame();
    Input::SetPointer({1, 1}, true);
    Input::SetPointer({1, 1}, false);
    EXPECT_TRUE(Input::PointerDown());
    EXPECT_TRUE(Input::PointerUp());
    // Typing keeps its order; the next frame forgets it.
    Input::AddText("ab");
    Input::PressKey(Key::Backspace);
    Input::AddText("名");
    ASSERT_EQ(Input::Typed().size(), 3u);
    EXPECT_TRUE(Input::Typed()[1].isKey);
    EXPECT_EQ(Input::TextTyped(), "ab名");
    EXPECT_TRUE(Input::KeyPressed(Key::Backspace));
    Input::BeginFrame();
    EXPECT_TRUE(Input::Typed().empty());
    EXPECT_FALSE(Input::KeyPressed(Key::Backspace));
    Input::Reset();
}

// --- Events ---

TEST(EventTest, InvokeSurvivesListenersChangingTheList) {
    Event<int> event;
    std::vector<std::string> calls;
    ListenerId second = 0;
    event.AddListener([&](int v) {
        calls.push_back("first " + std::to_string(v));
        event.RemoveListener(second);                              // not yet run: skipped
        event.AddListener([&](int) { calls.push_back("added"); }); // from the next Invoke on
    });
    second = event.AddListener([&](int) { calls.push_back("second"); });
    event.AddListener([&](int v) { calls.push_back("third " + std::to_string(v)); });
    event.Invoke(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "third 1"}));
    EXPECT_FALSE(event.RemoveListener(second)) << "already gone";
    calls.clear();
    event.Invoke(2);
    EXPECT_EQ(calls.back(), "added");
    event.RemoveAllListeners();
    EXPECT_EQ(event.ListenerCount(), 0u);
    EXPECT_EQ(event.AddListener({}), 0u) << "an empty function is refused";
}

TEST_F(UiTest, GuardedListenerIsNotCalledOnceItsScreenIsGone) {
    // The button lives on the HUD; the listener belongs to a screen that is then removed.
    int hud = 0, screenCalls = 0;
    Button* button = MakeButton("Button", canvas, {0, 0, 200, 200}, &hud);
    GameObject* screen = world.CreateObject("Screen", &canvas->transform());
    auto* owner = screen->AddComponent<RectTransform>();
    button->onClick.AddListener([&] { ++screenCalls; }, owner);
    TapOn(&button->gameObject());
    EXPECT_EQ(screenCalls, 1);
    EXPECT_EQ(button->onClick.ListenerCount(), 2u);

    world.Destroy(screen);
    Step();
    EXPECT_EQ(button->onClick.ListenerCount(), 1u);
    TapOn(&button->gameObject());
    EXPECT_EQ(screenCalls, 1);
    EXPECT_EQ(hud, 2) << "unguarded listeners still run";
}

// --- Layout ---

struct CanvasCase {
    int width, height;
    CanvasScaleMode mode;
    float match;
    float scale;
};

TEST_F(UiTest, CanvasScaleExpandsToFitTheReferenceOrBlendsWidthAndHeightByMatch) {
    constexpr auto kMatch = CanvasScaleMode::MatchWidthOrHeight, kExpand = CanvasScaleMode::Expand;
    const CanvasCase cases[] = {
        {540, 960, kMatch, 0.5f, 0.5f},      // the reference shape at half size
        {1080, 1080, kMatch, 0.0f, 1.0f},    // fit width
        {1080, 1080, kMatch, 1.0f, 0.5625f}, // fit height: 1080 / 1920
        {2160, 960, kMatch, 0.5f, 1.0f},     // twice as wide, half as tall: the logs cancel
        {540, 960, kExpand, 0.5f, 0.5f},     // the reference shape: both ways agree
        {1080, 2400, kExpand, 0.5f, 1.0f},   // a tall phone keeps the width, grows taller
        {1920, 1080, kExpand, 0.5f, 0.5625f}, // landscape keeps the height, grows wider
        {320, 480, kExpand, 0.5f, 0.25f},    // a small, squat phone keeps the height
    };
    auto* c = canvas->GetComponent<Canvas>();
    for (const auto& k : cases) {
        Screen::SetSize(k.width, k.height);
        c->scaleMode = k.mode;
        c->match = k.match;
        const std::string what = std::to_string(k.width) + "x" + std::to_string(k.height);
        EXPECT_NEAR(c->ScaleFactor(), k.scale, 1e-5) << what;
        ExpectRect(canvas->GetComponent<RectTransform>()->CanvasRect(), 0, 0, k.width / k.scale, k.height / k.scale, what);
        // Pixels are top-down, canvas units bottom-up.
        const Vec2 p = c->ScreenToCanvas(Vec2(0, 0));
        EXPECT_NEAR(p.y, k.height / k.scale, 1e-2) << what;
        const Vec2 back = c->CanvasToScreen(c->ScreenToCanvas(Vec2(17, 33)));
        EXPECT_NEAR(back.x, 17, 1e-3);
        EXPECT_NEAR(back.y, 33, 1e-3);
    }
}

TEST_F(UiTest, AnchoredRectsFollowTheCanvasAndTheParentsScale) {
    // A bar stretched along the bottom, and a badge pinned to the top-right corner.
    auto* bar = Widget("Bar", canvas, {});
    bar->anchorMin = {0, 0};
    bar->anchorMax = {1, 0};
    bar->pivot = {0.5f, 0};
    bar->sizeDelta = {-100, 200};
    bar->anchoredPosition = {0, 50};
    auto* badge = Widget("Badge", canvas, {});
    badge->anchorMin = badge->anchorMax = badge->pivot = {1, 1};
    badge->sizeDelta = {200, 100};
    badge->anchoredPosition = {-20, -20};
    ExpectRect(bar->CanvasRect(), 50, 50, 980, 200, "bar");
    ExpectRect(badge->CanvasRect(), 860, 1800, 200, 100, "badge");
    const Vec2 badgeAt = *ui.ScreenPointOf(*badge);
    EXPECT_NEAR(badgeAt.x, 480, 1e-3);
    EXPECT_NEAR(badgeAt.y, 35, 1e-3);

    // A wider screen at match 0 keeps the width: the bar stays, the badge rides up.
    Screen::SetSize(1080, 1080);
    canvas->GetComponent<Canvas>()->scaleMode = CanvasScaleMode::MatchWidthOrHeight;
    canvas->GetComponent<Canvas>()->match = 0;
    ExpectRect(bar->CanvasRect(), 50, 50, 980, 200, "bar, square screen");
    ExpectRect(badge->CanvasRect(), 860, 960, 200, 100, "badge, square screen");
    Screen::SetSize(540, 960);
    canvas->GetComponent<Canvas>()->scaleMode = CanvasScaleMode::Expand;
    canvas->GetComponent<Canvas>()->match = 0.5f;

    // A centred 400 x 400 panel at half scale: it and everything in it shrink around its
    // pivot; the layout inside it is unchanged.
    auto* panel = Widget("Panel", canvas, {});
    panel->anchorMin = panel->anchorMax = panel->pivot = {0.5f, 0.5f};
    panel->sizeDelta = {400, 400};
    panel->transform().SetLocalScale(Vec3(0.5f, 0.5f, 1));
    auto* fill = Widget("Fill", &panel->gameObject(), {});
    fill->anchorMin = {0, 0};
    fill->anchorMax = {1, 1};
    fill->sizeDelta = {0, 0};
    auto* corner = Widget("Corner", &panel->gameObject(), {});
    corner->anchorMin = corner->anchorMax = corner->pivot = {1, 1};
    corner->sizeDelta = {100, 100};
    ExpectRect(panel->LayoutRect(), 340, 760, 400, 400, "panel before scale");
    ExpectRect(panel->CanvasRect(), 440, 860, 200, 200, "panel");
    ExpectRect(fill->CanvasRect(), 440, 860, 200, 200, "stretched child");
    ExpectRect(corner->LayoutRect(), 640, 1060, 100, 100, "corner in the panel's layout");
    ExpectRect(corner->CanvasRect(), 590, 1010, 50, 50, "corner on the canvas");

    corner->SetSize({300, 40});
    EXPECT_EQ(corner->sizeDelta, Vec2(300, 40));
    fill->SetSize({380, 400});
    EXPECT_EQ(fill->sizeDelta, Vec2(-20, 0)) << "stretched: the size is relative to the anchors";
}

TEST_F(UiTest, VerticalGroupStacksActiveChildrenAndFitsItsHeight) {
    // A list hanging from the top of the canvas, 600 wide.
    auto* list = Widget("List", canvas, {});
    list->anchorMin = list->anchorMax = list->pivot = {0.5f, 1};
    list->sizeDelta = {600, 10};
    auto* group = list->gameObject().AddComponent<VerticalLayoutGroup>();
    group->padding = {10, 20, 30, 40};
    group->spacing = 5;
    group->childAlignment = Alignment::UpperCenter;
    group->fitContent = true;
    auto* a = Widget("A", &list->gameObject(), {0, 0, 100, 50});
    auto* hidden = Widget("Hidden", &list->gameObject(), {0, 0, 100, 999});
    auto* b = Widget("B", &list->gameObject(), {0, 0, 300, 70});
    b->pivot = {0.5f, 0.5f}; // placement does not depend on the child's pivot
    b->transform().SetLocalScale(Vec3(2, 2, 1));
    hidden->gameObject().SetActive(false);
    Step();

    // Height: 30 + 50 + 5 + 70 + 40; top stays at the canvas top (pivot at the top).
    ExpectRect(list->CanvasRect(), 240, 1920 - 195, 600, 195, "list");
    // Centred across the inner width 570 starting at left padding 10: x = 240 + 10 + (570 - w) / 2.
    ExpectRect(a->LayoutRect(), 250 + 235, 1920 - 30 - 50, 100, 50, "A");
    ExpectRect(b->LayoutRect(), 250 + 135, 1920 - 85 - 70, 300, 70, "B, its own scale left out");

    // A child shown again takes its place in the next layout pass.
    hidden->gameObject().SetActive(true);
    hidden->sizeDelta = {100, 10};
    ui.UpdateLayout();
    EXPECT_NEAR(list->Size().y, 30 + 50 + 5 + 10 + 5 + 70 + 40, 1e-3);
    EXPECT_NEAR(b->LayoutRect().y, 1920 - 100 - 70, 1e-3);

    // A child destroyed this frame no longer takes a slot.
    world.Destroy(&a->gameObject());
    ui.UpdateLayout();
    EXPECT_NEAR(hidden->LayoutRect().y, 1920 - 30 - 10, 1e-3);
}

TEST_F(UiTest, WhatAFrameChangesIsLaidOutBeforeTheFrameIsDrawn) {
    auto* list = Widget("List", canvas, {});
    list->anchorMin = list->anchorMax = list->pivot = {0, 1};
    list->sizeDelta = {600, 10};
    list->gameObject().AddComponent<VerticalLayoutGroup>()->fitContent = true;
    Widget("A", &list->gameObject(), {0, 0, 100, 50});
    Step();
    // A row added after the input step's layout, as a screen's Update adds one.
    RectTransform* b = nullptr;
    world.Sequence().Delay(0, nullptr, [&] { b = Widget("B", &list->gameObject(), {0, 0, 100, 70}); });
    Step();
    ASSERT_NE(b, nullptr);
    EXPECT_NEAR(list->Size().y, 50, 1e-3) << "not laid out again within the step";
    world.Draw();
    EXPECT_NEAR(list->Size().y, 120, 1e-3);
    ExpectRect(b->LayoutRect(), 0, 1920 - 120, 100, 70, "B under A");
}

TEST_F(UiTest, LayoutFollowsChangesToTheTreeBetweenPasses) {
    auto* row = Widget("Row", canvas, {0, 0, 500, 100});
    auto* a = Widget("A", &row->gameObject(), {0, 0, 100, 40});
    ui.UpdateLayout();
    EXPECT_EQ(a->anchoredPosition, Vec2(0, 0)) << "no group yet";

    // A group added to a tree already laid out places its children from the next pass.
    auto* group = row->gameObject().AddComponent<HorizontalLayoutGroup>();
    group->padding = {7, 0, 0, 0};
    ui.UpdateLayout();
    EXPECT_NEAR(a->LayoutRect().x, 7, 1e-3);

    // A tree with its own group, built off the canvas and moved onto it.
    GameObject* loose = world.CreateObject("Loose");
    auto* looseRect = loose->AddComponent<RectTransform>();
    looseRect->anchorMin = looseRect->anchorMax = looseRect->pivot = Vec2(0.0f);
    looseRect->sizeDelta = {300, 100};
    loose->AddComponent<HorizontalLayoutGroup>()->padding = {11, 0, 0, 0};
    auto* b = Widget("B", loose, {0, 0, 50, 50});
    ui.UpdateLayout();
    EXPECT_EQ(b->anchoredPosition, Vec2(0, 0)) << "off every canvas: not laid out";
    loose->transform().SetParent(&canvas->transform(), false);
    ui.UpdateLayout();
    EXPECT_NEAR(b->LayoutRect().x, 11, 1e-3);

    // A canvas nested in one switched off is laid out on its own; under a running one, with it.
    GameObject* inner = MakeCanvas("Inner", 0);
    inner->transform().SetParent(&loose->transform(), false);
    auto* innerRow = Widget("InnerRow", inner, {0, 0, 200, 100});
    innerRow->gameObject().AddComponent<HorizontalLayoutGroup>()->padding = {5, 0, 0, 0};
    auto* c = Widget("C", &innerRow->gameObject(), {0, 0, 20, 20});
    canvas->GetComponent<Canvas>()->SetEnabled(false);
    ui.UpdateLayout();
    EXPECT_NEAR(c->LayoutRect().x, 5, 1e-3);
    c->anchoredPosition = {};
    innerRow->gameObject().SetActive(false);
    ui.UpdateLayout();
    EXPECT_EQ(c->anchoredPosition, Vec2(0, 0)) << "an inactive group places nothing";
    innerRow->gameObject().SetActive(true);
    canvas->GetComponent<Canvas>()->SetEnabled(true);
    b->anchoredPosition = {};
    ui.UpdateLayout();
    EXPECT_NEAR(c->LayoutRect().x, 5, 1e-3);
    EXPECT_NEAR(b->LayoutRect().x, 11, 1e-3);
}

TEST_F(UiTest, HorizontalGroupAlignsItsRunWithoutResizing) {
    auto* row = Widget("Row", canvas, {100, 100, 500, 200});
    auto* group = row->gameObject().AddComponent<HorizontalLayoutGroup>();
    group->spacing = 10;
    group->padding = {0, 20, 0, 0};
    group->childAlignment = Alignment::LowerRight;
    auto* a = Widget("A", &row->gameObject(), {0, 0, 100, 40});
    auto* b = Widget("B", &row->gameObject(), {0, 0, 50, 80});
    ui.UpdateLayout();
    EXPECT_EQ(row->Size(), Vec2(500, 200));
    // The run of 160 ends at the right padding: x from 100 + 500 - 20 - 160.
    ExpectRect(a->LayoutRect(), 420, 100, 100, 40, "A");
    ExpectRect(b->LayoutRect(), 530, 100, 50, 80, "B");
}

TEST_F(UiTest, GridFillsRowsOfCellsAndFitsItsBlock) {
    auto* grid = Widget("Grid", canvas, {0, 0, 1000, 10});
    grid->pivot = {0, 1};
    grid->anchoredPosition = {0, 1500};
    auto* g = grid->gameObject().AddComponent<GridLayoutGroup>();
    g->cellSize = {100, 50};
    g->spacing = {10, 20};
    g->padding = {5, 5, 5, 5};
    g->constraintCount = 3;
    g->fitContent = true;
    std::vector<RectTransform*> cells;
    for (int i = 0; i < 7; ++i) cells.push_back(Widget("Cell" + std::to_string(i), &grid->gameObject(), {0, 0, 1, 1}));
    ui.UpdateLayout();
    // 3 columns by 3 rows: 5 + 3*100 + 2*10 + 5 wide, 5 + 3*50 + 2*20 + 5 high.
    EXPECT_EQ(grid->Size(), Vec2(330, 200));
    ExpectRect(cells[0]->LayoutRect(), 5, 1500 - 5 - 50, 100, 50, "first cell");
    ExpectRect(cells[4]->LayoutRect(), 5 + 110, 1500 - 5 - 70 - 50, 100, 50, "row 1, column 1");
    ExpectRect(cells[6]->LayoutRect(), 5, 1500 - 5 - 140 - 50, 100, 50, "row 2 starts left");

    // Without a column count it takes as many as fit: (1000 - 10 + 10) / 110 = 9.
    g->constraintCount = 0;
    g->fitContent = false;
    grid->sizeDelta = {1000, 500};
    EXPECT_EQ(g->ColumnCount(), 9);
    g->childAlignment = Alignment::UpperCenter;
    ui.UpdateLayout();
    // One row of 7: block 7*100 + 6*10 = 760, centred in the inner 990.
    EXPECT_NEAR(cells[0]->LayoutRect().x, 5 + (990 - 760) / 2.0f, 1e-3);
    EXPECT_NEAR(cells[6]->LayoutRect().y, 1500 - 5 - 50, 1e-3);
}

// --- Hit tests ---

TEST_F(UiTest, HitTestTakesTheTopmostTarget) {
    Box("Back", canvas, {0, 0, 1080, 1920});
    Box("Left", canvas, {100, 100, 400, 400});
    GameObject* right = Box("Right", canvas, {300, 100, 400, 400}); // later sibling, over Left
    Box("Child", right, {0, 0, 50, 50});                            // over its parent
    Widget("Label", right, {100, 0, 100, 100})->gameObject().AddComponent<Text>();
    Box("Hidden", canvas, {900, 900, 100, 100})->SetActive(false);
    Box("Off", canvas, {900, 1100, 100, 100})->GetComponent<Image>()->SetEnabled(false);
    Box("Ghost", canvas, {900, 1300, 100, 100})->GetComponent<Image>()->raycastTarget = false;
    // A masked list: a tile outside the viewport cannot be touched.
    GameObject* viewport = Box("Viewport", canvas, {100, 1500, 300, 100});
    viewport->AddComponent<RectMask>();
    Box("Tile", viewport, {0, 0, 600, 100});
    // A panel drawn at half scale around its centre (600, 1200) covers 550..650.
    GameObject* small = Box("Small", canvas, {600, 1200, 200, 200});
    small->GetComponent<RectTransform>()->pivot = {0.5f, 0.5f};
    small->transform().SetLocalScale(Vec3(0.5f, 0.5f, 1));

    struct Case {
        Vec2 point;
        const char* hit;
    };
    const Case cases[] = {
        {{200, 300}, "Left"},   {{400, 300}, "Right"}, {{320, 120}, "Child"},
        {{450, 150}, "Right"},  // the label takes no pointer
        {{950, 950}, "Back"},   {{950, 1150}, "Back"}, {{950, 1350}, "Back"},
        {{200, 1550}, "Tile"},  {{600, 1550}, "Back"}, // outside the mask
        {{600, 1200}, "Small"}, {{520, 1120}, "Back"},
    };
    for (const auto& c : cases) EXPECT_EQ(HitName(Px(c.point.x, c.point.y)), c.hit) << c.point.x << "," << c.point.y;
}

TEST_F(UiTest, HigherSortOrderWinsAndLaterCanvasWinsATie) {
    GameObject* popup = MakeCanvas("Popup", 5);
    GameObject* hud = MakeCanvas("Hud", 0); // created after the first canvas, same order
    // `canvas` (order 0) holds a full-screen box, so the order decides every hit.
    Box("Base", canvas, {0, 0, 1080, 1920});
    Box("OnHud", hud, {0, 0, 500, 1920});
    Box("OnPopup", popup, {0, 0, 200, 200});
    EXPECT_EQ(HitName(Px(100, 100)), "OnPopup");
    EXPECT_EQ(HitName(Px(300, 300)), "OnHud");
    EXPECT_EQ(HitName(Px(800, 300)), "Base");
    popup->GetComponent<Canvas>()->SetEnabled(false);
    EXPECT_EQ(HitName(Px(100, 100)), "OnHud");
    EXPECT_FALSE(ui.ScreenPointOf(*popup->transform().GetChild(0)->gameObject().GetComponent<RectTransform>()).has_value());
    // Switched off and on again, the older canvas still loses the tie: creation order counts.
    canvas->GetComponent<Canvas>()->SetEnabled(false);
    canvas->GetComponent<Canvas>()->SetEnabled(true);
    EXPECT_EQ(HitName(Px(300, 300)), "OnHud");
    // A canvas of another world's scene never takes this world's pointer.
    World other{assets, registry};
    GameObject* elsewhere = other.CreateObject("Elsewhere");
    elsewhere->AddComponent<Canvas>()->sortOrder = 9;
    elsewhere->AddComponent<RectTransform>();
    GameObject* cover = other.CreateObject("OnElsewhere", &elsewhere->transform());
    auto* coverRect = cover->AddComponent<RectTransform>();
    coverRect->anchorMin = Vec2(0.0f); // stretched over the screen
    coverRect->anchorMax = Vec2(1.0f);
    cover->AddComponent<Image>();
    EXPECT_EQ(HitName(Px(300, 300)), "OnHud");
    const std::vector<Canvas*> order = ui.CanvasesTopFirst();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], hud->GetComponent<Canvas>());
    EXPECT_EQ(order[1], canvas->GetComponent<Canvas>());
    // A sort order changed between two presses takes effect at the next one.
    canvas->GetComponent<Canvas>()->sortOrder = 1;
    EXPECT_EQ(HitName(Px(300, 300)), "Base");
    EXPECT_EQ(ui.CanvasesTopFirst().front(), canvas->GetComponent<Canvas>());
}

// --- Buttons ---

TEST_F(UiTest, ClickNeedsPressAndReleaseOverTheSameButton) {
    int a = 0, b = 0, parent = 0;
    Button* left = MakeButton("A", canvas, {0, 0, 400, 400}, &a);
    MakeButton("B", canvas, {500, 0, 400, 400}, &b);
    const Vec2 onA = Px(200, 200), onB = Px(700, 200), off = Px(200, 1000);

    Finger(onA, true);
    EXPECT_EQ(a, 0) << "nothing on the press";
    EXPECT_TRUE(left->IsPressed());
    Finger(onA, false);
    EXPECT_EQ(a, 1);
    EXPECT_FALSE(left->IsPressed());

    Finger(onA, true);
    Finger(onB, false);
    EXPECT_EQ(a + b, 1) << "released over another button: no click for either";

    Finger(onA, true);
    Finger(off, true);
    EXPECT_FALSE(left->IsPressed()) << "the finger left the button";
    Finger(onA, true);
    Finger(onA, false);
    EXPECT_EQ(a, 2) << "wandering off and back still clicks";

    // A tap that goes down and up between two frames.
    Input::BeginFrame();
    Input::SetPointer(onA, true);
    Input::SetPointer(onA, false);
    Step();
    EXPECT_EQ(a, 3);

    // Not interactable: nothing, and the button behind it does not get the press either.
    Button* outer = MakeButton("Outer", canvas, {0, 500, 400, 400}, &parent);
    Button* inner = MakeButton("Inner", &outer->gameObject(), {0, 0, 200, 200}, &b);
    inner->interactable = false;
    Tap(Px(100, 600));
    EXPECT_EQ(b, 0);
    EXPECT_EQ(parent, 0);
    // Inactive: the press falls through to what is behind it.
    inner->gameObject().SetActive(false);
    Tap(Px(100, 600));
    EXPECT_EQ(parent, 1);
}

TEST_F(UiTest, ListenerMayRemoveItsOwnScreenDuringTheClick) {
    GameObject* screen = Box("Screen", canvas, {0, 0, 1080, 1920});
    int clicks = 0;
    Button* close = MakeButton("Close", screen, {0, 0, 200, 200}, nullptr);
    close->onClick.AddListener([&] {
        ++clicks;
        world.Destroy(screen);
    });
    TapOn(&close->gameObject());
    Tap(Px(100, 100));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(HitName(Px(100, 100)), "");
}

// The confirm key presses a screen's default button, where a finger would reach it.
TEST_F(UiTest, TheDefaultButtonIsTheNewestOneAFingerCanReach) {
    EXPECT_FALSE(ui.DefaultButtonPoint()) << "no screen has one";
    Button* start = MakeButton("Start", canvas, {0, 0, 400, 400}, nullptr);
    MakeButton("Other", canvas, {500, 0, 400, 400}, nullptr);
    EXPECT_FALSE(ui.DefaultButtonPoint()) << "buttons that are not the default";
    start->isDefault = true;
    EXPECT_EQ(ui.DefaultButtonPoint(), Px(200, 200));

    // A dialog over it, on a higher canvas, with its own default button.
    GameObject* dialog = MakeCanvas("Dialog", 5);
    Box("Shade", dialog, {0, 0, 1080, 1920});
    Button* ok = MakeButton("Ok", dialog, {300, 1000, 400, 200}, nullptr);
    ok->isDefault = true;
    EXPECT_EQ(ui.DefaultButtonPoint(), Px(500, 1100));
    ok->interactable = false;
    EXPECT_FALSE(ui.DefaultButtonPoint()) << "the shade covers the start button; the dialog's is off";
    ok->interactable = true;
    ok->gameObject().SetActive(false);
    EXPECT_FALSE(ui.DefaultButtonPoint()) << "a hidden default button is not pressed";
    dialog->SetActive(false);
    EXPECT_EQ(ui.DefaultButtonPoint(), Px(200, 200)) << "the dialog gone, the start button again";
}

// --- Input fields ---

struct FieldTest : UiTest {
    InputField* field = nullptr;
    Text* label = nullptr;
    Text* hint = nullptr;
    std::vector<std::string> changes, ends;

    FieldTest() {
        GameObject* box = Box("Name", canvas, {100, 100, 600, 100});
        field = box->AddComponent<InputField>();
        label = Widget("Text", box, {0, 0, 600, 100})->gameObject().AddComponent<Text>();
        hint = Widget("Hint", box, {0, 0, 600, 100})->gameObject().AddComponent<Text>();
        field->textComponent = label;
        field->placeholder = hint;
        field->onValueChanged.AddListener([this](const std::string& s) { changes.push_back(s); });
        field->onEndEdit.AddListener([this](const std::string& s) { ends.push_back(s); });
        Box("Elsewhere", canvas, {100, 1000, 200, 200});
        Step();
    }
    void Focus() { TapOn(&field->gameObject()); }
};

TEST_F(FieldTest, TypesAnyScriptWithinTheLimitAndBackspacesWholeCharacters) {
    field->characterLimit = 5;
    Type("ignored");
    EXPECT_EQ(field->text, "") << "not focused yet";
    EXPECT_TRUE(hint->Enabled());

    Focus();
    ASSERT_TRUE(field->IsFocused());
    EXPECT_TRUE(Input::TextInputWanted());
    Type("ab");
    Type("名字");
    EXPECT_EQ(label->text, "ab名字");
    EXPECT_FALSE(hint->Enabled());
    Type("😀!\xFF?"); // a four-byte emoji fills the limit; the rest is dropped
    EXPECT_EQ(field->text, "ab名字😀");
    EXPECT_EQ(utf8::Length(field->text), 5u);

    Press(Key::Backspace);
    EXPECT_EQ(field->text, "ab名字");
    Press(Key::Backspace);
    EXPECT_EQ(field->text, "ab名");
    // Typing and keys within one frame apply in order; control characters are not taken.
    Input::BeginFrame();
    Input::AddText("x\n");
    Input::PressKey(Key::Backspace);
    Input::AddText("yé");
    Step();
    EXPECT_EQ(field->text, "ab名yé");
    EXPECT_EQ(changes, (std::vector<std::string>{"ab", "ab名字", "ab名字😀", "ab名字", "ab名", "ab名x", "ab名", "ab名yé"}));
    EXPECT_TRUE(ends.empty());

    // Text set from code is cut to the limit too; without notify nothing is reported.
    changes.clear();
    field->SetTextWithoutNotify("一二三四五六");
    EXPECT_EQ(field->text, "一二三四五");
    EXPECT_EQ(label->text, "一二三四五");
    EXPECT_TRUE(changes.empty());
    field->SetText("ok");
    EXPECT_EQ(changes, std::vector<std::string>{"ok"});
}

TEST_F(FieldTest, ASelectedTextIsReplacedByTypingOrClearedByBackspace) {
    field->selectOnFocus = true;
    field->SetText("Player");
    Focus();
    ASSERT_TRUE(field->HasSelection()) << "selected on focus";
    Type("\n");
    EXPECT_EQ(field->text, "Player") << "a control character replaces nothing";
    Type("小明");
    EXPECT_EQ(field->text, "小明") << "typing replaced the selection";
    EXPECT_FALSE(field->HasSelection());
    Type("!");
    EXPECT_EQ(field->text, "小明!") << "then types on after it";

    field->SelectAll();
    Press(Key::Backspace);
    EXPECT_EQ(field->text, "") << "Backspace clears a selection whole";
    field->SelectAll();
    EXPECT_FALSE(field->HasSelection()) << "nothing to select";
    field->SetText("Me");
    field->SelectAll();
    field->DeactivateInputField();
    EXPECT_FALSE(field->HasSelection()) << "a selection ends with the session";
    field->SelectAll();
    EXPECT_FALSE(field->HasSelection()) << "only a focused field selects";
}

TEST_F(FieldTest, EditingEndsOnceOnReturnOrOnAPressElsewhere) {
    Focus();
    Type("Ann");
    Press(Key::Return);
    EXPECT_FALSE(field->IsFocused());
    EXPECT_FALSE(Input::TextInputWanted());
    Type("x");
    Press(Key::Return);
    EXPECT_EQ(ends, std::vector<std::string>{"Ann"}) << "one end per session; typing after it goes nowhere";

    Focus();
    Focus();
    EXPECT_TRUE(field->IsFocused()) << "a press on the field itself keeps editing";
    Type("e");
    Finger(Px(150, 1050), true);
    EXPECT_EQ(ends, (std::vector<std::string>{"Ann", "Anne"})) << "ends on the press, before any release";
    Finger(Px(150, 1050), false);
    Finger(Px(1000, 1800), true); // over nothing: already ended, nothing more
    Finger(Px(1000, 1800), false);
    EXPECT_EQ(ends.size(), 2u);

    // Code may focus a field (a rename button does); another field taking the focus ends it.
    field->ActivateInputField();
    GameObject* other = Box("Other", canvas, {100, 300, 600, 100});
    auto* second = other->AddComponent<InputField>();
    TapOn(other);
    EXPECT_TRUE(second->IsFocused());
    EXPECT_EQ(ends.size(), 3u);
    // Hidden mid-session: the focus goes quietly.
    other->SetActive(false);
    EXPECT_EQ(InputField::Focused(), nullptr);
    EXPECT_EQ(ends.size(), 3u);
}

TEST(Utf8Test, MalformedBytesNeverSplitACharacter) {
    struct Case {
        std::string text;
        std::size_t length;
        std::string afterPop;
    };
    const Case cases[] = {
        {"", 0, ""},
        {"a名", 2, "a"},
        {"😀", 1, ""},
        {"a\xE5\x90", 3, "a\xE5"},       // a cut-off sequence counts byte by byte
        {"\xC0\xAF", 2, "\xC0"},         // an overlong form is no character
        {"\xED\xA0\x80", 3, "\xED\xA0"}, // nor is a surrogate
    };
    for (const auto& c : cases) {
        EXPECT_EQ(utf8::Length(c.text), c.length) << c.text;
        std::string s = c.text;
        EXPECT_EQ(utf8::PopBack(s), !c.text.empty());
        EXPECT_EQ(s, c.afterPop) << c.text;
    }
    EXPECT_EQ(utf8::Split("a\xFF名\xE5").size(), 2u);
}

// --- Scroll views ---

struct ScrollTest : UiTest {
    ScrollRect* scroll = nullptr;
    RectTransform* view = nullptr;
    RectTransform* content = nullptr;
    int clicks = 0;
    std::vector<Vec2> reported;

    // A 400 x 400 view at (100, 100) with a 400 x 1200 list: only y scrolls, by 800.
    ScrollTest() {
        GameObject* v = Box("View", canvas, {100, 100, 400, 400});
        view = v->GetComponent<RectTransform>();
        v->AddComponent<RectMask>();
        scroll = v->AddComponent<ScrollRect>();
        content = Widget("Content", v, {0, 0, 400, 1200});
        content->pivot = {0, 1};
        content->anchorMin = content->anchorMax = {0, 1};
        content->anchoredPosition = {0, 0};
        scroll->content = content;
        MakeButton("Item", &content->gameObject(), {0, 1000, 400, 200}, &clicks);
        scroll->onValueChanged.AddListener([this](Vec2 p) { reported.push_back(p); });
        Step();
    }
};

TEST_F(ScrollTest, NormalizedPositionMovesContentAndReadsBack) {
    EXPECT_NEAR(scroll->NormalizedPosition().y, 1, 1e-4) << "content top at the view top";
    EXPECT_FALSE(scroll->CanScroll(0));
    EXPECT_TRUE(scroll->CanScroll(1));

    scroll->SetNormalizedPosition({0.3f, 0.5f});
    EXPECT_NEAR(content->CanvasRect().y, 100 - 400, 1e-3);
    EXPECT_NEAR(content->CanvasRect().x, 100, 1e-3) << "the axis that fits does not move";
    EXPECT_NEAR(scroll->NormalizedPosition().x, 0.3f, 1e-5) << "and reads back as set";
    EXPECT_NEAR(scroll->NormalizedPosition().y, 0.5f, 1e-4);
    ASSERT_EQ(reported.size(), 1u);

    scroll->SetNormalizedPosition({0.3f, 0.0f});
    EXPECT_NEAR(content->CanvasRect().y, 100, 1e-3) << "0: the bottom edge shows";
    scroll->SetNormalizedPosition({0.3f, 7.0f});
    EXPECT_NEAR(content->CanvasRect().Max().y, 500, 1e-3) << "clamped to 1: the top edge shows";
    EXPECT_EQ(reported.size(), 3u);
    scroll->SetNormalizedPosition({0.3f, 1.0f});
    EXPECT_EQ(reported.size(), 3u) << "no change, no report";

    // The content's parent scale is counted when moving it.
    view->transform().SetLocalScale(Vec3(2, 2, 1));
    scroll->SetNormalizedPosition({0, 0.25f});
    EXPECT_NEAR(scroll->NormalizedPosition().y, 0.25f, 1e-4);
}

TEST_F(ScrollTest, DragMovesContentWithTheFingerAndCancelsTheClick) {
    // Item sits at the top of the view: canvas y 300..500. Drag up by 50 pixels = 100 units.
    const Vec2 start = Px(300, 400);
    Finger(start, true);
    Finger(start + Vec2(30, -50), true);
    EXPECT_NEAR(content->CanvasRect().x, 100, 1e-3) << "x does not scroll";
    EXPECT_NEAR(scroll->NormalizedPosition().y, 1 - 100.0f / 800, 1e-4);
    Finger(start + Vec2(0, 2), true); // back over the item, even a little below the start
    Finger(start + Vec2(0, 2), false);
    EXPECT_EQ(clicks, 0) << "a drag is not a click";
    EXPECT_NEAR(scroll->NormalizedPosition().y, 1, 1e-4) << "clamped at the top, no elasticity";

    // A long drag stops at the bottom edge.
    Finger(start, true);
    Finger(start + Vec2(0, -2000), true);
    Finger(start + Vec2(0, -2000), false);
    EXPECT_NEAR(scroll->NormalizedPosition().y, 0, 1e-4);
    EXPECT_NEAR(content->CanvasRect().y, 100, 1e-3);
    EXPECT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), scroll->NormalizedPosition());

    // A small wobble under the threshold is still a tap.
    scroll->SetNormalizedPosition({0, 1});
    Finger(start, true);
    Finger(start + Vec2(3, 3), true);
    Finger(start + Vec2(3, 3), false);
    EXPECT_EQ(clicks, 1);
    EXPECT_NEAR(scroll->NormalizedPosition().y, 1, 1e-4);
}

// --- Template files ---

TEST_F(UiTest, TemplateFileWiresWidgetsByRegisteredFields) {
    const Json doc = Json::parse(R"({"objects": [{"name": "Screen", "components": [
        {"type": "Canvas", "sortOrder": 3, "scaleMode": "MatchWidthOrHeight", "match": 0},
        {"type": "RectTransform"}], "children": [
      {"name": "Play", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
         "anchoredPosition": [100, 100], "sizeDelta": [400, 200]},
        {"type": "Image", "sprite": "ui/play", "color": "#FF000080", "fillMethod": "Radial360",
         "fillOrigin": 2, "fillAmount": 1.5},
        {"type": "Button", "interactable": true}],
       "children": [{"name": "Caption", "components": [{"type": "RectTransform"},
         {"type": "Text", "text": "开始", "fontSize": 48, "alignment": "MiddleCenter"}]}]},
      {"name": "Name", "components": [{"type": "RectTransform"}, {"type": "Image"},
        {"type": "InputField", "characterLimit": 8, "textComponent": "Screen/Name/Label"}],
       "children": [{"name": "Label", "components": [{"type": "RectTransform"}, {"type": "Text"}]}]},
      {"name": "List", "components": [{"type": "RectTransform"}, {"type": "RectMask"},
        {"type": "ScrollRect", "content": "Screen/List/Rows", "horizontal": false},
        {"type": "VerticalLayoutGroup", "padding": {"left": 4, "top": 8}, "spacing": 2.5,
         "childAlignment": "LowerRight", "fitContent": false}],
       "children": [{"name": "Rows", "components": [{"type": "RectTransform"},
        {"type": "GridLayoutGroup", "cellSize": [50, 60], "spacing": [1, 2], "constraintCount": 4}]}]}]}]})");
    auto built = world.Loader().BuildJson(doc, "ui/Test");
    ASSERT_EQ(built.size(), 1u);
    GameObject* screen = world.ActiveScene().Adopt(std::move(built[0]));

    auto* canvasC = screen->GetComponent<Canvas>();
    EXPECT_EQ(canvasC->sortOrder, 3);
    EXPECT_EQ(canvasC->scaleMode, CanvasScaleMode::MatchWidthOrHeight);
    EXPECT_EQ(canvasC->match, 0.0f);
    GameObject& play = screen->transform().Find("Play")->gameObject();
    auto* image = play.GetComponent<Image>();
    EXPECT_EQ(image->sprite, "ui/play");
    EXPECT_NEAR(image->color.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(image->fillMethod, FillMethod::Radial360);
    EXPECT_EQ(image->fillOrigin, 2);
    EXPECT_EQ(image->FillAmount(), 1.0f) << "clamped on load";
    auto* caption = screen->transform().Find("Play/Caption")->gameObject().GetComponent<Text>();
    EXPECT_EQ(caption->text, "开始");
    EXPECT_EQ(caption->fontSize, 48);
    EXPECT_EQ(caption->alignment, Alignment::MiddleCenter);
    EXPECT_FALSE(caption->raycastTarget);
    auto* field = screen->transform().Find("Name")->gameObject().GetComponent<InputField>();
    EXPECT_EQ(field->characterLimit, 8);
    EXPECT_EQ(field->textComponent.Get(), screen->transform().Find("Name/Label")->gameObject().GetComponent<Text>());
    GameObject& list = screen->transform().Find("List")->gameObject();
    auto* scroll = list.GetComponent<ScrollRect>();
    EXPECT_EQ(scroll->content.Get(), screen->transform().Find("List/Rows")->gameObject().GetComponent<RectTransform>());
    EXPECT_FALSE(scroll->horizontal);
    EXPECT_TRUE(scroll->vertical);
    auto* vertical = list.GetComponent<VerticalLayoutGroup>();
    EXPECT_EQ(vertical->padding, (Padding{4, 0, 8, 0}));
    EXPECT_EQ(vertical->spacing, 2.5f);
    EXPECT_EQ(vertical->childAlignment, Alignment::LowerRight);
    auto* grid = screen->transform().Find("List/Rows")->gameObject().GetComponent<GridLayoutGroup>();
    EXPECT_EQ(grid->cellSize, Vec2(50, 60));
    EXPECT_EQ(grid->spacing, Vec2(1, 2));
    EXPECT_EQ(grid->constraintCount, 4);

    // The built screen works: its button clicks.
    int clicks = 0;
    play.GetComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    Step();
    TapOn(&play);
    EXPECT_EQ(clicks, 1);

    // Written back, enumerations keep their names.
    const Json written = WriteObjects({screen}, registry);
    EXPECT_NE(written.dump().find("\"MiddleCenter\""), std::string::npos);

    // A misspelt enumeration is a load error naming the choices.
    const Json bad = Json::parse(R"({"objects": [{"name": "X", "components": [{"type": "Text", "alignment": "Centre"}]}]})");
    try {
        world.Loader().BuildJson(bad, "ui/Bad");
        ADD_FAILURE() << "no error";
    } catch (const LoadError& e) {
        EXPECT_NE(std::string(e.what()).find("MiddleCenter"), std::string::npos) << e.what();
    }
}

} // namespace
