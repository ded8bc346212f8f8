// Materials with surface patterns: their fields in files, the faults refused at load, and
// the patterned surface on screen.
#include <fstream>
#include <gtest/gtest.h>

#include "engine/EngineComponents.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderComponents.h"
#include "engine/render/Renderer.h"
#include "engine/scene/World.h"
#include "support/GlWindow.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

// A list of materials, as the racers hold their brick styles.
struct Palette : Component {
    std::vector<Material> materials;
};

// Members are built in the order they are declared, so dir has to stand before assets, which takes
// its path. Each test gets a folder and a registry of its own.
struct MaterialTest : ::testing::Test {
    testsupport::TempDir dir;
    AssetReader assets{dir.Path()};
    ComponentRegistry registry;

    // Palette exists only in these tests, so it is registered by hand after the engine's own
    // types; without this the files below could not name it.
    MaterialTest() {
        RegisterEngineComponents(registry);
        registry.Add<Palette>("Palette").Field("materials", &Palette::materials);
    }
    // An ofstream makes no folders, so the parent folder is made first. The stream is a temporary,
    // closed at the end of its statement, so the text is on disk before a test loads it.
    void Write(const std::string& file, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(dir.File(file)).parent_path());
        std::ofstream(dir.File(file)) << text;
    }
    // A template whose one Palette holds `materials` (JSON text of the list's entries).
    void WritePalette(const std::string& name, const std::string& materials) {
        Write("model/" + name + ".json", R"({"objects": [{"name": "P", "components": [{"type": "Palette",
            "materials": [)" + materials + "]}]}]}");
    }
};

// The three entries set every field, a colour alone and a pattern alone. The first then serves as
// the sample for the round trip through the codec.
TEST_F(MaterialTest, PatternFieldsReadAndWriteBackWithDefaultsForTheRest) {
    WritePalette("good", R"({"pattern": "stripes", "color": "#FF0000", "color2": [0, 0, 1], "scale": 3,
        "shine": 0.5, "metal": 1, "glow": 0.25, "bevel": 0.06}, {"color": "#00FF00"}, {"pattern": "gem"})");
    World world(assets, registry);
    GameObject* o = world.Instantiate("model/good");
    ASSERT_NE(o, nullptr);
    const auto& m = o->GetComponent<Palette>()->materials;
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].pattern, SurfacePattern::Stripes);
    // The file gives three numbers, [0, 0, 1]; the missing alpha reads as 1.
    EXPECT_EQ(m[0].color2, (Color{0, 0, 1, 1}));
    EXPECT_FLOAT_EQ(m[0].scale, 3);
    EXPECT_FLOAT_EQ(m[0].shine, 0.5f);
    EXPECT_FLOAT_EQ(m[0].metal, 1);
    EXPECT_FLOAT_EQ(m[0].glow, 0.25f);
    EXPECT_FLOAT_EQ(m[0].bevel, 0.06f);
    // Whole materials are compared, so a change to any default, or a value leaking over from the
    // entry before, shows here.
    EXPECT_EQ(m[1], (Material{.color = Color{0, 1, 0, 1}})) << "no pattern and plain defaults";
    EXPECT_EQ(m[2].pattern, SurfacePattern::Gem);
    // Every pattern name reads back as itself, through a file's writing and reading.
    struct Reader final : FieldReader {
        // Fail must not return, so a value the codec refuses ends the test with its message
        // instead of leaving a half-read material.
        [[noreturn]] void Fail(const std::string& what) const override { throw std::runtime_error(what); }
        GameObject& Resolve(const std::string&) override { throw std::runtime_error("no objects"); }
    } reader;
    struct Writer final : FieldWriter {
        std::optional<std::string> PathOf(const GameObject&) const override { return std::nullopt; }
    } writer;
    // The index in the name list is used as the enumerator's value. The loop starts at 1, so entry
    // 0 is not written back here.
    for (std::size_t i = 1; i < kSurfacePatternNames.size(); ++i) {
        // read starts from the defaults while written carries the values of m[0], so a field lost
        // on the way shows as a difference wherever m[0] departs from its default.
        Material written = m[0], read;
        written.pattern = SurfacePattern(i);
        FieldCodec<Material>::Read(FieldCodec<Material>::Write(written, writer), read, reader);
        EXPECT_EQ(read, written) << kSurfacePatternNames[i];
    }
}

TEST_F(MaterialTest, BadPatternFieldsAreRefusedNamingTheEntryAndTheKey) {
    struct Case {
        // Also the name of the template file, so it has to be fit for a file name.
        const char* name;
        // The faulty key with its value, without braces: it is spliced into the third material
        // after its colour.
        std::string entry;
        std::string key;
        // A part of the message to look for. An empty text is found in any line, so bad-color2
        // checks the place alone.
        std::string problem;
    };
    const std::vector<Case> cases = {
        {"unknown-pattern", R"("pattern": "tweed")", "pattern", "unknown pattern \"tweed\""},
        {"empty-pattern", R"("pattern": "")", "pattern", "unknown pattern \"\""},
        {"pattern-number", R"("pattern": 3)", "pattern", "expected a pattern name"},
        {"bad-color2", R"("color2": "#12345")", "color2", ""},
        {"zero-scale", R"("scale": 0)", "scale", "number 0 is outside (0, 64]"},
        {"huge-scale", R"("scale": 1000)", "scale", "outside (0, 64]"},
        {"shine-above-one", R"("shine": 1.5)", "shine", "number 1.5 is outside [0, 1]"},
        {"negative-metal", R"("metal": -0.1)", "metal", "outside [0, 1]"},
        {"glow-text", R"("glow": "bright")", "glow", "expected a number"},
        {"wide-bevel", R"("bevel": 0.3)", "bevel", "outside [0, 0.25]"},
        {"unknown-key", R"("sparkle": 1)", "sparkle", "unknown material key \"sparkle\""},
    };
    // One world serves all the cases, so whatever a refused load left behind would show in the
    // root count at the end of its turn.
    World world(assets, registry);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The faulty material is the third of the list, after two good ones.
        WritePalette(c.name, R"({"color": "#FFFFFF"}, {"pattern": "dots"}, {"color": "#808080", )" + c.entry + "}");
        // A new capture each turn, so the single error counted below belongs to this case.
        testsupport::LogCapture log;
        EXPECT_EQ(world.Instantiate(std::string("model/") + c.name), nullptr);
        // An ASSERT, because the next line takes the last log line, which must exist.
        ASSERT_EQ(log.CountLevel('E'), 1);
        const std::string line = log.lines.back();
        // Indices count from zero, so the third material is 2: the case zero-scale expects
        // "model/zero-scale.json: /objects/0/components/0/materials/2/scale".
        const std::string place = "model/" + std::string(c.name) + ".json: /objects/0/components/0/materials/2/" + c.key;
        EXPECT_NE(line.find(place), std::string::npos) << line;
        EXPECT_NE(line.find(c.problem), std::string::npos) << line;
        EXPECT_EQ(world.ActiveScene().RootCount(), 0u);
    }
}

TEST_F(MaterialTest, APatternedBoxShowsBothColoursWithDarkEdgesBesideAPlainOne) {
    REQUIRE_GL_WINDOW(window);
    // In place before the renderer is made and draws, so lines about its shader programs reach the
    // check at the end.
    testsupport::LogCapture log;
    World world(assets, registry);
    Screen::SetSize(540, 960);
    GameObject* eye = world.CreateObject("Camera");
    eye->transform().SetPosition({0, 0, -6});
    Camera* camera = eye->AddComponent<Camera>();
    camera->clearFlags = CameraClearFlags::SolidColor;
    // Black, so that the scan below can tell background from surface by the sum of a pixel's
    // channels.
    camera->backgroundColor = Color{0, 0, 0, 1};
    GameObject* sun = world.CreateObject("Sun");
    sun->transform().SetEulerAngles({20, 10, 0});
    sun->AddComponent<Light>();
    auto box = [&](float x, const Material& material) {
        GameObject* o = world.CreateObject("Box");
        // The centres are 2 apart and the x scale is 1.6, so boxes one unit wide before scaling
        // leave a strip of background between them.
        o->transform().SetPosition({x, 0, 0});
        o->transform().SetLocalScale({1.6f, 3, 0.5f});
        o->AddComponent<MeshFilter>()->SetPrimitiveName("box");
        o->AddComponent<MeshRenderer>()->material = material;
    };
    // Left: red and blue checks with dark rims; right: plain green, no rims.
    box(-1, Material{.color = Color{1, 0, 0, 1}, .pattern = SurfacePattern::Checker, .color2 = Color{0, 0, 1, 1},
                     .scale = 4, .bevel = 0.1f});
    box(1, Material{.color = Color{0, 1, 0, 1}});
    world.Step(1 / 60.0f);
    Renderer renderer;
    renderer.Draw(world.ActiveScene(), 0);
    int w = 0, h = 0;
    const auto pixels = renderer.ReadScreen(w, h);
    auto at = [&](int x, int y) {
        // Four values a pixel, row after row, the fourth unused here: with w = 540, pixel (10, 2)
        // starts at (2 * 540 + 10) * 4 = 4360.
        const std::size_t i = (std::size_t(y) * w + x) * 4;
        return std::array<int, 3>{pixels[i], pixels[i + 1], pixels[i + 2]};
    };
    // Along the middle row: the patterned box spans both colours, and its rims are darker
    // than its inside; the plain box is one even green.
    int red = 0, blue = 0, brightest = 0, greens = 0, lastGreen = -1;
    // -1 stands for no patterned pixel seen yet.
    int left = -1, right = -1;
    for (int x = 0; x < w; ++x) {
        const auto p = at(x, h / 2);
        const int sum = p[0] + p[1] + p[2];
        // Asked first, so that pixels of the green box never stretch left and right, which bound
        // the patterned one.
        if (p[1] > 100 && p[0] < 60 && p[2] < 60) {
            ++greens, lastGreen = x;
            continue;
        }
        if (sum < 8) continue; // background
        if (left < 0) left = x;
        right = x;
        // One colour must clearly outweigh the other: (200, 0, 60) counts as red, since 200 > 160,
        // while a blend such as (120, 0, 100) counts as neither.
        red += p[0] > 2 * p[2] + 40;
        blue += p[2] > 2 * p[0] + 40;
        brightest = std::max(brightest, std::max(p[0], p[2]));
    }
    // With no patterned pixel found the difference is 0, so this ASSERT also keeps the lookups
    // below from using left = -1.
    ASSERT_GT(right - left, 60) << "the patterned box is on screen";
    int rim = 0;
    // One pixel in from each end. The largest value of both ends is kept, so both rims have to be
    // dark: with brightest at 200 the limit is 150.
    for (int x : {left + 1, right - 1}) rim = std::max({rim, at(x, h / 2)[0], at(x, h / 2)[2]});
    EXPECT_GT(red, 20);
    EXPECT_GT(blue, 20);
    EXPECT_LT(rim, brightest * 3 / 4) << "the rims are darkened";
    // The plain box's outer side, turned away: its front face alone, as even at its edge
    // as further in.
    EXPECT_GT(greens, 60);
    // x only grows in the scan, so lastGreen is the box's right end. One pixel in and thirty in
    // may differ by 3 steps of green at most.
    EXPECT_NEAR(at(lastGreen - 1, h / 2)[1], at(lastGreen - 30, h / 2)[1], 3) << "a plain surface has no rims";
    // Neither surface program failed to compile or link.
    for (const std::string& line : log.lines) EXPECT_EQ(line.find("shader \""), std::string::npos) << line;
}

} // namespace
