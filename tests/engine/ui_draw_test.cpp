// The screens as drawn: small canvases of fixture widgets drawn offscreen over an empty
// scene (the sky colour), and the pixels read back where each widget must or must not show.
// The canvas keeps the 1080 x 1920 reference on the 540 x 960 screen, so a canvas unit is
// half a pixel: every picture also checks the canvas's scaling.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/EngineComponents.h"
#include "engine/base/AssetReader.h"
#include "engine/input/Input.h"
#include "engine/render/Renderer.h"
#include "engine/scene/World.h"
#include "engine/text/Font.h"
#include "engine/text/TextFit.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiSystem.h"
#include "support/GlWindow.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

// One pixel's channels, 0 to 255, with the alpha left out.
struct Rgb {
    int r, g, b;
};
// The colour tests leave a wide gap between high and low, so a pixel blended half and half at an
// edge counts as neither colour.
bool IsRed(Rgb p) { return p.r > 200 && p.g < 70 && p.b < 70; }
bool IsGreen(Rgb p) { return p.g > 200 && p.r < 70 && p.b < 70; }
bool IsBlue(Rgb p) { return p.b > 200 && p.r < 70 && p.g < 70; }
bool IsYellow(Rgb p) { return p.r > 200 && p.g > 200 && p.b < 70; }
// The last condition turns away pale blues: 210, 230, 255 passes all three floors, but 210 is not
// above 235.
bool IsWhite(Rgb p) { return p.r > 200 && p.g > 200 && p.b > 200 && p.r > p.b - 20; }
bool IsBlack(Rgb p) { return p.r < 90 && p.g < 90 && p.b < 90; }

const Color kRed{1, 0, 0, 1};

// A screen read back as four bytes a pixel, top row first. At and Count take canvas units, so the
// tests can use the same numbers they placed their widgets with.
struct Picture {
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0;
    // At a canvas point (y up, two canvas units a pixel).
    Rgb At(float x, float y) const {
        // Halves the units and flips y: canvas (207, 207) is column 103, row 960 - 1 - 103 = 856.
        // The clamp keeps a point on or past the screen's edge inside the buffer.
        const int px = std::clamp(int(x * 0.5f), 0, width - 1), py = std::clamp(height - 1 - int(y * 0.5f), 0, height - 1);
        const std::size_t i = (std::size_t(py) * width + px) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    // Pixels passing `test` in a canvas rectangle.
    template <class Test>
    int Count(Test test, Rect r) const {
        int n = 0;
        // Starting one unit in and stepping by two samples each pixel once, in its middle: a 200 x
        // 200 rectangle gives 100 x 100 = 10000 samples.
        for (float y = r.y + 1; y < r.y + r.height; y += 2)
            for (float x = r.x + 1; x < r.x + r.width; x += 2) n += test(At(x, y));
        return n;
    }
};

// A world with one canvas, and helpers that add widgets to it, draw it and hand back the pixels.
// Tests change widgets directly and call Draw, stepping the world just where input or a field has
// to be processed.
struct UiDrawTest : ::testing::Test {
    testsupport::TempDir dir;
    AssetReader assets{dir.Path()};
    ComponentRegistry registry;
    std::unique_ptr<World> world;
    std::unique_ptr<UiSystem> ui;
    std::unique_ptr<Renderer> renderer;
    GameObject* canvas = nullptr;
    // Taken before the constructor body points the shared reader at the temporary folder, so the
    // destructor can put the old root back for later tests.
    std::string sharedRoot = AssetReader::Shared().Root();

    UiDrawTest() {
        Input::Reset();
        RegisterEngineComponents(registry);
        world = std::make_unique<World>(assets, registry);
        ui = std::make_unique<UiSystem>(*world);
        world->AddSystem(ui.get());
        AssetReader::Shared().SetRoot(dir.Path()); // the fixture's sprites
        // The font is shared by the whole process and loaded once. It comes by its full source
        // path because the shared root now points at the temporary folder.
        if (!Font::Shared().IsLoaded()) Font::Shared().Load(std::string(PAVERUN_SOURCE_ASSETS) + "/fonts/ui.ttf");
        canvas = world->CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        canvas->AddComponent<RectTransform>();
    }
    ~UiDrawTest() override {
        // The renderer goes first, while the scene it drew and the fixture's asset root are still
        // in place.
        renderer.reset();
        AssetReader::Shared().SetRoot(sharedRoot);
        Input::Reset();
    }

    // With anchors and pivot all at zero, the rectangle is simply the lower-left corner and size
    // within the parent, in canvas units.
    RectTransform* Widget(GameObject* parent, Rect r) {
        GameObject* o = world->CreateObject("Widget", &parent->transform());
        auto* rt = o->AddComponent<RectTransform>();
        rt->anchorMin = rt->anchorMax = rt->pivot = Vec2(0.0f);
        rt->anchoredPosition = r.Min();
        rt->sizeDelta = r.Size();
        return rt;
    }
    Image* Box(GameObject* parent, Rect r, Color c) {
        Image* image = Widget(parent, r)->gameObject().AddComponent<Image>();
        image->color = c;
        return image;
    }
    Text* Label(GameObject* parent, Rect r, const std::string& text, Color c) {
        Text* label = Widget(parent, r)->gameObject().AddComponent<Text>();
        label->text = text;
        label->color = c;
        label->alignment = Alignment::MiddleLeft;
        return label;
    }
    Picture Draw(float time = 0) {
        // Made on the first draw, so a test that draws nothing, such as the text fitting one,
        // needs no window.
        if (!renderer) renderer = std::make_unique<Renderer>();
        // Tests move and add widgets without a step, so the layout is brought up to date before
        // every picture.
        ui->UpdateLayout();
        renderer->Draw(world->ActiveScene(), time);
        Picture p;
        // ReadScreen returns the bytes and fills in the width and height, which At needs to find a
        // pixel.
        p.pixels = renderer->ReadScreen(p.width, p.height);
        return p;
    }
    // A square PNG of `size` pixels: `border` pixels of corner and edge colour around a centre.
    void WriteFramedSprite(const std::string& name, int size, int border) {
        std::vector<std::uint8_t> rgba;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                // For size 48 and border 16, columns 0 to 15 and 32 to 47 are edge. Edge both ways
                // is a red corner, edge one way a green side, and neither the blue centre.
                const bool edgeX = x < border || x >= size - border, edgeY = y < border || y >= size - border;
                const Rgb c = edgeX && edgeY ? Rgb{255, 0, 0} : edgeX || edgeY ? Rgb{0, 255, 0} : Rgb{0, 0, 255};
                rgba.insert(rgba.end(), {std::uint8_t(c.r), std::uint8_t(c.g), std::uint8_t(c.b), 255});
            }
        std::filesystem::create_directories(dir.File("ui/sprites"));
        // A failed ASSERT leaves just this helper; the calling test runs on, already marked as
        // failed.
        ASSERT_TRUE(WritePng(dir.File("ui/sprites/" + name + ".png"), size, size, rgba));
    }
};

TEST_F(UiDrawTest, AFilledImageShowsOnlyItsFilledPart) {
    REQUIRE_GL_WINDOW(window);
    struct Case {
        FillMethod method;
        int origin;
        float amount;
        std::vector<Vec2> shown, hidden; // fractions of the image's rectangle
    };
    const std::vector<Case> cases = {
        {FillMethod::Horizontal, 0, 0.3f, {{0.05f, 0.5f}, {0.25f, 0.5f}}, {{0.4f, 0.5f}, {0.95f, 0.5f}}},
        {FillMethod::Horizontal, 1, 0.3f, {{0.95f, 0.5f}}, {{0.05f, 0.5f}, {0.6f, 0.5f}}},
        {FillMethod::Vertical, 0, 0.5f, {{0.5f, 0.2f}}, {{0.5f, 0.8f}}},
        {FillMethod::Vertical, 1, 0.5f, {{0.5f, 0.8f}}, {{0.5f, 0.2f}}},
        // A quarter turn clockwise from the bottom is the lower-left quadrant.
        {FillMethod::Radial360, 0, 0.25f, {{0.25f, 0.25f}}, {{0.75f, 0.25f}, {0.75f, 0.75f}, {0.25f, 0.75f}}},
        // Three quarters from the top leave the upper-left quadrant.
        {FillMethod::Radial360, 2, 0.75f, {{0.75f, 0.75f}, {0.75f, 0.25f}, {0.25f, 0.25f}}, {{0.25f, 0.75f}}},
        {FillMethod::Radial360, 0, 0.0f, {}, {{0.25f, 0.25f}, {0.75f, 0.75f}}},
        {FillMethod::None, 0, 0.3f, {{0.05f, 0.05f}, {0.95f, 0.95f}}, {}},
    };
    const Rect r{200, 200, 400, 400};
    // One image serves every case, so each picture also shows that a changed fill takes effect on
    // a widget already drawn.
    Image* image = Box(canvas, r, kRed);
    for (const Case& c : cases) {
        image->fillMethod = c.method;
        image->fillOrigin = c.origin;
        image->SetFillAmount(c.amount);
        const Picture p = Draw();
        const std::string what = "fill " + std::to_string(int(c.method)) + " from " + std::to_string(c.origin) +
                                 " at " + std::to_string(c.amount);
        // The fractions run from the lower-left corner: (0.25, 0.5) is the canvas point 200 + 100,
        // 200 + 200.
        for (Vec2 f : c.shown) EXPECT_TRUE(IsRed(p.At(r.x + f.x * r.width, r.y + f.y * r.height))) << what;
        for (Vec2 f : c.hidden) EXPECT_FALSE(IsRed(p.At(r.x + f.x * r.width, r.y + f.y * r.height))) << what;
    }
}

TEST_F(UiDrawTest, ASlicedSpriteKeepsItsCornersAndAMissingSpriteIsOneErrorAndAPlainRectangle) {
    REQUIRE_GL_WINDOW(window);
    WriteFramedSprite("frame", 48, 16);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // first draw. The "broken" entry has two numbers where "frame" has four.
    std::ofstream(dir.File("ui/sprites/slices.json")) << R"({"frame": [16, 16, 16, 16], "broken": [1, 2]})";
    testsupport::LogCapture log;
    Image* sliced = Box(canvas, Rect{200, 200, 400, 200}, Color{1, 1, 1, 1});
    sliced->sprite = "frame";
    sliced->imageType = ImageType::Sliced;
    Image* simple = Box(canvas, Rect{200, 600, 400, 200}, Color{1, 1, 1, 1});
    simple->sprite = "frame";
    Image* missing = Box(canvas, Rect{700, 200, 200, 200}, Color{1, 1, 0, 1});
    missing->sprite = "nothere";
    // Drawn twice on purpose: an error logged on every draw would be counted twice below.
    Draw();
    const Picture p = Draw();

    // Sliced: 16 sprite pixels of corner are 16 canvas units, however large the image.
    EXPECT_TRUE(IsRed(p.At(207, 207))) << "corner";
    // Seven units in from the far corner at (600, 400), well within the 16 units of corner.
    EXPECT_TRUE(IsRed(p.At(593, 393))) << "opposite corner";
    EXPECT_TRUE(IsGreen(p.At(240, 207))) << "the bottom edge starts after the corner";
    EXPECT_TRUE(IsGreen(p.At(207, 300))) << "the left edge stretched up";
    EXPECT_TRUE(IsBlue(p.At(400, 300))) << "the middle stretched both ways";
    // Simple: the whole sprite stretched, its corner a third of each side.
    EXPECT_TRUE(IsRed(p.At(240, 607)));
    EXPECT_TRUE(IsBlue(p.At(400, 700)));

    EXPECT_TRUE(IsYellow(p.At(800, 300))) << "a missing sprite draws as a plain rectangle in its colour";
    int missingErrors = 0, sliceErrors = 0;
    // A line counts when it starts with the error tag and names both the culprit and its file, so
    // a vaguer message would fail the test.
    for (const std::string& line : log.lines) {
        missingErrors += line.rfind("[E]", 0) == 0 && line.find("\"nothere\"") != std::string::npos &&
                         line.find("ui/sprites/nothere.png") != std::string::npos;
        sliceErrors += line.rfind("[E]", 0) == 0 && line.find("slices.json") != std::string::npos &&
                       line.find("\"broken\"") != std::string::npos;
    }
    EXPECT_EQ(missingErrors, 1) << "said once, however often it is drawn";
    EXPECT_EQ(sliceErrors, 1) << "a bad slice entry is named";
    // Two errors in total, so nothing else in these draws was reported as one.
    EXPECT_EQ(log.CountLevel('E'), 2);
}

TEST_F(UiDrawTest, MasksAndScrollViewsClipEverythingBelowThem) {
    REQUIRE_GL_WINDOW(window);
    // A mask 200 units wide with a child twice its size centred on it.
    RectTransform* mask = Widget(canvas, Rect{200, 200, 200, 200});
    mask->gameObject().AddComponent<RectMask>();
    // The child covers 100 to 500 on both canvas axes, 100 units past the mask on every side.
    Box(&mask->gameObject(), Rect{-100, -100, 400, 400}, kRed);
    // A scroll view (its own rectangle is its view) whose content runs past it.
    RectTransform* view = Widget(canvas, Rect{600, 200, 200, 200});
    // No RectMask is added here: the scroll view has to clip by itself.
    ScrollRect* scroll = view->gameObject().AddComponent<ScrollRect>();
    Image* content = Box(&view->gameObject(), Rect{-100, -100, 400, 400}, kRed);
    scroll->content = content->gameObject().GetComponent<RectTransform>();
    const Picture p = Draw();
    for (float x0 : {200.0f, 600.0f}) {
        EXPECT_TRUE(IsRed(p.At(x0 + 100, 300))) << "inside the clip at " << x0;
        // The second count accepts every sample, so equality means the clip is red right up to its
        // edges, with no gap.
        EXPECT_EQ(p.Count(IsRed, Rect{x0, 200, 200, 200}), p.Count([](Rgb) { return true; }, Rect{x0, 200, 200, 200}));
        EXPECT_EQ(p.Count(IsRed, Rect{x0 - 100, 100, 100, 400}), 0) << "left of the clip at " << x0;
        EXPECT_EQ(p.Count(IsRed, Rect{x0, 400, 200, 100}), 0) << "above the clip at " << x0;
    }
}

TEST_F(UiDrawTest, AButtonHeldDrawsDarkerAndOneThatCannotBePressedGreyer) {
    REQUIRE_GL_WINDOW(window);
    Image* face = Box(canvas, Rect{200, 200, 400, 200}, Color{0.2f, 0.6f, 1.0f, 1});
    Button* button = face->gameObject().AddComponent<Button>();
    const Rgb idle = Draw().At(400, 300);
    Input::BeginFrame();
    // The centre (400, 300) in canvas units is 200 pixels across and 150 up, and the pointer's y
    // runs down from the top.
    Input::SetPointer(Vec2(200, 960 - 150), true); // the button's centre in pixels
    // The press reaches the button in the step; Draw alone would show no change.
    world->Step(1 / 60.0f);
    ASSERT_TRUE(button->IsPressed());
    const Rgb held = Draw().At(400, 300);
    EXPECT_LT(held.g, idle.g * 0.85) << "darker while held";
    EXPECT_LT(held.b, idle.b * 0.85);
    Input::BeginFrame();
    Input::SetPointer(Vec2(200, 960 - 150), false);
    world->Step(1 / 60.0f);
    EXPECT_EQ(Draw().At(400, 300).b, idle.b) << "back to its colour once let go";
    button->interactable = false;
    const Rgb off = Draw().At(400, 300);
    // Grey means the channels draw together: an idle colour read back as 51, 153, 255 has a blue
    // to red spread of 204, which must fall below 102.
    EXPECT_LT(off.b - off.r, (idle.b - idle.r) / 2) << "greyed out";
}

TEST_F(UiDrawTest, LongTextIsShortenedWithAnEllipsisAndWrappedAtSpacesOrBetweenCjkCharacters) {
    Font& font = Font::Shared();
    ASSERT_TRUE(font.IsLoaded());
    auto width = [&](const std::string& s) { return font.Layout(s, 40, 1, 0).size.x; };
    // Starts with one empty line, so a text without breaks counts as one line and an empty text
    // gives a single empty one.
    auto lines = [](const std::string& s) {
        std::vector<std::string> out(1);
        for (char c : s)
            if (c == '\n') out.emplace_back();
            else out.back().push_back(c);
        return out;
    };
    std::string name;
    while (name.size() < 1000) name += "Rocket";
    const std::string shortName = FitText(font, name, {.pixelSize = 40, .box = {5.0f, 1.0f}});
    EXPECT_TRUE(shortName.ends_with(kEllipsis));
    // rfind at position 0 tests for a prefix: what is left without the ellipsis must be how the
    // name begins.
    EXPECT_EQ(name.rfind(shortName.substr(0, shortName.size() - kEllipsis.size()), 0), 0u) << "its start kept";
    EXPECT_LE(width(shortName), 5.0f);
    // Without a lower bound, a fit that returned little more than the ellipsis would pass.
    EXPECT_GT(width(shortName), 4.0f) << "as much kept as fits";
    EXPECT_EQ(FitText(font, "Player", {.pixelSize = 40, .box = {10.0f, 1.0f}}), "Player") << "what fits is left";
    const std::string typed = name + "END";
    const std::string tail = FitText(font, typed, {.pixelSize = 40, .box = {5.0f, 1.0f}, .keepEnd = true});
    EXPECT_TRUE(tail.starts_with(kEllipsis) && tail.ends_with("END")) << "a field being typed into shows its end";
    EXPECT_LE(width(tail), 5.0f);

    const std::string words = "one two three four five";
    // The hundredth keeps rounding from pushing "one two" out of a box of its own width; the
    // height of 10 leaves room for every line.
    const std::string wrapped = FitText(font, words, {.pixelSize = 40, .box = {width("one two") + 0.01f, 10.0f}, .wrap = true});
    std::string rejoined;
    for (const std::string& line : lines(wrapped)) {
        EXPECT_LE(width(line), width("one two") + 0.01f) << line;
        EXPECT_FALSE(line.empty() || line.front() == ' ' || line.back() == ' ') << "'" << line << "'";
        // Joining the lines with single spaces must give the input back, which shows that no word
        // was lost, split or moved.
        rejoined += (rejoined.empty() ? "" : " ") + line;
    }
    EXPECT_EQ(lines(wrapped).front(), "one two");
    EXPECT_EQ(rejoined, words) << "broken only at spaces";
    EXPECT_EQ(FitText(font, "小明赢了比赛", {.pixelSize = 40, .box = {width("小明赢") + 0.01f, 10.0f}, .wrap = true}),
              "小明赢\n了比赛");
    // A height of 1.2 holds one line, not two.
    const std::string oneLine = FitText(font, words, {.pixelSize = 40, .box = {width("one two") + 0.01f, 1.2f}, .wrap = true});
    EXPECT_EQ(lines(oneLine).size(), 1u) << "lines below the box are dropped";
    EXPECT_TRUE(oneLine.ends_with(kEllipsis)) << "and the last one kept says so";
}

TEST_F(UiDrawTest, AThousandCharacterNameStaysInsideItsLabel) {
    REQUIRE_GL_WINDOW(window);
    std::string name;
    while (name.size() < 1000) name += "Rocket";
    const Rect r{200, 800, 400, 120};
    Text* label = Label(canvas, r, name, Color{1, 1, 1, 1});
    // The overflowing label is the control: it proves the name really is too long, so the zero
    // outside the shortened one means something.
    for (TextOverflow overflow : {TextOverflow::Ellipsis, TextOverflow::Overflow}) {
        label->overflow = overflow;
        const Picture p = Draw();
        EXPECT_GT(p.Count(IsWhite, r), 50) << "the name shows";
        // The strip runs from 604 to the screen's right edge at 1080. The gap of 4 units, two
        // pixels, spares smoothed glyph edges at the border.
        const int outside = p.Count(IsWhite, Rect{r.x + r.width + 4, r.y, 1080 - r.x - r.width - 4, r.height});
        if (overflow == TextOverflow::Ellipsis) EXPECT_EQ(outside, 0) << "nothing runs out of the label";
        else EXPECT_GT(outside, 50) << "a label told to overflow runs on";
    }
}

TEST_F(UiDrawTest, TheEditedFieldShowsItsSelectionTheCompositionUnderlinedAndACaretBlinkingOnGameTime) {
    REQUIRE_GL_WINDOW(window);
    RectTransform* rect = Widget(canvas, Rect{200, 1200, 680, 160});
    InputField* field = rect->gameObject().AddComponent<InputField>();
    Text* label = Label(&rect->gameObject(), Rect{0, 0, 680, 160}, "", Color{0, 0, 0, 1});
    label->fontSize = 60;
    field->textComponent = label;
    const Rect area{200, 1200, 680, 160};
    // Counts dark pixels in the field: the text, the caret and the underline all show up as more
    // of them.
    auto ink = [&](float time) { return Draw(time).Count(IsBlack, area); };

    field->SetText("中文");
    world->Step(1 / 60.0f);
    // The baseline is taken unfocused, at a time when a focused field would show its caret.
    const int plain = ink(0.25f);
    EXPECT_GT(plain, 50);
    field->ActivateInputField();
    ASSERT_TRUE(field->IsFocused());
    const int caretOff = ink(0.75f), caretOn = ink(0.25f);
    EXPECT_EQ(caretOff, plain) << "the caret is off for the second half of each second";
    EXPECT_GT(caretOn, plain) << "and on for the first half";

    field->SelectAll();
    // Drawn in the caret's off half, so the dark pixels can be compared exactly with the baseline.
    const Picture selected = Draw(0.75f);
    EXPECT_GT(selected.Count([](Rgb p) { return p.b > 200 && p.r < 200 && p.b > p.r + 30; }, area), 100)
        << "a selection shows behind the text";
    EXPECT_EQ(selected.Count(IsBlack, area), plain) << "with the text over it";

    // Emptied first, so the composition is all there is to see. It is the same two characters as
    // the baseline, so the extra dark pixels come from the underline.
    field->SetText("");
    Input::SetComposition("中文", 2);
    const int composed = ink(0.75f);
    EXPECT_GT(composed, plain) << "the composition shows, underlined";
    EXPECT_EQ(field->text, "") << "nothing is typed until it is committed";
    Input::SetComposition("", 0);
    EXPECT_LT(ink(0.75f), 10) << "an empty field with the caret off shows nothing";
}

} // namespace
