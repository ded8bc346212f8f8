// Cameras and lights in scene files, and the GL renderer drawing small scenes offscreen:
// what must be in the picture, checked by sampling, not against golden images.
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>

#include "engine/EngineComponents.h"
#include "engine/fx/ParticleEffect.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextMesh.h"
#include "engine/text/Font.h"
#include "engine/scene/World.h"
#include "support/GlWindow.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using namespace engine;

namespace {

// Channels run from 0 to 255 and are widened from bytes to int, so the tests can subtract and take
// std::abs of them, as in p.r - 26, in signed arithmetic.
struct Rgba {
    int r, g, b, a;
};

// Pixels are four bytes each, stored row by row from the top with no padding. In a picture 540
// wide, pixel (270, 5) starts at byte (5 * 540 + 270) * 4 = 11880. Nothing checks the range here,
// so the caller has to keep x and y inside the picture.
Rgba At(const std::vector<std::uint8_t>& pixels, int width, int x, int y) {
    const std::size_t i = (std::size_t(y) * width + x) * 4;
    return {pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]};
}

// Tests build a small scene with the Add helpers, step the world once, hand its active scene to a
// Renderer and sample the pixels read back. The member order matters: assets is built from dir,
// and world is built from assets and registry. Being declared last, world is destroyed first,
// while the things it was made from still exist.
struct RenderTest : ::testing::Test {
    testsupport::TempDir dir;
    AssetReader assets{dir.Path()};
    ComponentRegistry registry;
    std::unique_ptr<World> world;

    RenderTest() {
        // Scene files name components by type, so the types have to be registered before a scene
        // is loaded through the world.
        RegisterEngineComponents(registry);
        world = std::make_unique<World>(assets, registry);
        // The screen size is static state, not part of the world. The sizes expected from
        // ReadScreen and of the depth textures, 540 by 960, come from here.
        Screen::SetSize(540, 960);
    }

    void Write(const std::string& file, const std::string& text) {
        // An output stream does not create folders, so "scenes/view.json" could not be opened
        // without this step.
        std::filesystem::create_directories(std::filesystem::path(dir.File(file)).parent_path());
        // The stream is a temporary that closes at the end of the statement, so the text is
        // complete on disk before the caller loads the file.
        std::ofstream(dir.File(file)) << text;
    }

    // Angles are in degrees: {0, 0, 0} looks along +z and {90, 0, 0} looks straight down. The name
    // matters when a test finds the camera again through FindObject.
    Camera* AddCamera(Vec3 position, Vec3 angles, const std::string& name = "Camera") {
        GameObject* o = world->CreateObject(name);
        o->transform().SetPosition(position);
        o->transform().SetEulerAngles(angles);
        return o->AddComponent<Camera>();
    }
    Light* AddSun(Vec3 angles, LightShadows shadows = LightShadows::None) {
        GameObject* o = world->CreateObject("Sun");
        o->transform().SetEulerAngles(angles);
        Light* l = o->AddComponent<Light>();
        l->shadows = shadows;
        // At full strength the shadowed ground differs from the lit ground by enough to clear the
        // margin of 60 that the shadow test asks for.
        l->shadowStrength = 1;
        return l;
    }
    // The object is named after its primitive, so several boxes share one name and are better
    // reached through the returned pointer. Scale shapes the primitive: a box scaled {40, 0.1, 40}
    // at the origin is a ground slab whose top lies at y = 0.05.
    MeshRenderer* AddMesh(const std::string& primitive, Vec3 position, Vec3 scale, Color color, bool unlit = false) {
        GameObject* o = world->CreateObject(primitive);
        o->transform().SetPosition(position);
        o->transform().SetLocalScale(scale);
        o->AddComponent<MeshFilter>()->SetPrimitiveName(primitive);
        MeshRenderer* r = o->AddComponent<MeshRenderer>();
        r->material.color = color;
        r->material.unlit = unlit;
        return r;
    }
};

TEST_F(RenderTest, CamerasAndLightsComeFromSceneFilesWithTheirNamedSettings) {
    Write("scenes/view.json", R"({"objects": [
        {"name": "Eye", "components": [{"type": "Camera", "clearFlags": "SolidColor", "depth": 2,
            "fieldOfView": 40, "depthTextureMode": ["Depth", "DepthNormals"]}]},
        {"name": "Sky", "components": [{"type": "Light", "lightType": "Ambient", "intensity": 0.5,
            "shadows": "Soft"}]}]})");
    // No frame is running here, so the switch happens inside the call and ActiveScene is already
    // the loaded scene on the next line.
    ASSERT_TRUE(world->LoadScene("view"));
    auto* camera = world->ActiveScene().FindObject("Eye")->GetComponent<Camera>();
    EXPECT_EQ(camera->clearFlags, CameraClearFlags::SolidColor);
    EXPECT_EQ(camera->depth, 2);
    EXPECT_EQ(camera->fieldOfView, 40);
    // The list of names in the file becomes one value with the flags of both modes combined.
    EXPECT_EQ(camera->depthTextureMode, DepthTextureMode::Depth | DepthTextureMode::DepthNormals);
    auto* light = world->ActiveScene().FindObject("Sky")->GetComponent<Light>();
    EXPECT_EQ(light->type, LightType::Ambient);
    EXPECT_EQ(light->shadows, LightShadows::Soft);
    EXPECT_FLOAT_EQ(light->intensity, 0.5f);

    // Names that do not exist are refused with the file and the place.
    struct Case {
        const char* component;
        const char* problem;
    };
    const Case cases[] = {Case{R"({"type": "Camera", "clearFlags": "Sky"})", "expected one of Skybox"},
                          Case{R"({"type": "Camera", "depthTextureMode": ["Depth", "Colour"]})", "unknown depth"},
                          Case{R"({"type": "Light", "lightType": "Spot"})", "expected one of Directional, Ambient"}};
    // Taken by reference because the loop derives the case number from the address of c; a copy
    // would not lie inside the array.
    for (const Case& c : cases) {
        const std::string scene = "bad" + std::to_string(&c - &cases[0]);
        Write("scenes/" + scene + ".json",
              std::string(R"({"objects": [{"name": "X", "components": [)") + c.component + "]}]}");
        // A fresh capture for each case keeps the count below to the messages of this one load.
        testsupport::LogCapture log;
        EXPECT_FALSE(world->LoadScene(scene)) << c.component;
        // This has to stop the test on failure, because back() on an empty list is undefined.
        ASSERT_EQ(log.CountLevel('E'), 1) << c.component;
        const std::string& line = log.lines.back();
        EXPECT_NE(line.find(scene + ".json"), std::string::npos) << line;
        EXPECT_NE(line.find(c.problem), std::string::npos) << line;
    }
}

TEST_F(RenderTest, DrawsTheSkyAboveAndALitMeshWhereTheCameraLooks) {
    // GL calls need a current context, so the window comes before the Renderer.
    REQUIRE_GL_WINDOW(window);
    Renderer renderer;
    AddCamera({0, 1, -10}, {0, 0, 0});
    AddSun({50, 30, 0});
    // Camera and box are both at height 1 and the camera looks level, so the box covers the centre
    // of the picture. It spans x from -1 to 1, which leaves a gap to the blue box at -3 to -2.
    AddMesh("box", {0, 1, 0}, {2, 2, 2}, Color{0.9f, 0.1f, 0.1f, 1});
    AddMesh("box", {-2.5f, 1, 0}, {1, 1, 1}, Color{0.1f, 0.2f, 0.9f, 1}, true);
    world->Step(1 / 60.0f);
    renderer.Draw(world->ActiveScene(), 0);

    int w = 0, h = 0;
    const auto pixels = renderer.ReadScreen(w, h);
    ASSERT_EQ(w, 540);
    ASSERT_EQ(h, 960);
    const Rgba sky = At(pixels, w, w / 2, 5), red = At(pixels, w, w / 2, h / 2);
    EXPECT_GT(sky.b, 200);
    EXPECT_GT(sky.b, sky.r + 20) << "the top of the picture is sky";
    EXPECT_GT(red.r, red.g + 80) << "the red box faces the camera in the middle";
    EXPECT_GT(red.r, red.b + 80);
    // An unlit surface shows its colour exactly, wherever the sun is. The camera looks
    // along +z, so -x is on the left of the picture.
    int unlitSeen = 0;
    // The whole middle row is scanned instead of computing where the blue box lands; a matching
    // pixel counts wherever it is and then has to lie in the left half.
    for (int x = 0; x < w; ++x) {
        const Rgba p = At(pixels, w, x, h / 2);
        // The colour {0.1, 0.2, 0.9} times 255 is 25.5, 51 and 229.5. The tolerance of 1 allows
        // rounding either way.
        if (std::abs(p.r - 26) <= 1 && std::abs(p.g - 51) <= 1 && std::abs(p.b - 230) <= 1) {
            ++unlitSeen;
            EXPECT_LT(x, w / 2);
        }
    }
    // Without this the loop would also pass when no blue pixel was found at all.
    EXPECT_GT(unlitSeen, 10);
    EXPECT_EQ(renderer.LastStats().cameras, 1);
}

TEST_F(RenderTest, TheSunCastsShadowsOnlyWhenItsLightSaysSo) {
    REQUIRE_GL_WINDOW(window);
    for (LightShadows shadows : {LightShadows::Soft, LightShadows::None}) {
        // Each pass starts from an empty world; otherwise the second would also hold the camera,
        // sun and boxes of the first, and FindObject("Camera") could return the wrong one.
        world = std::make_unique<World>(assets, registry);
        Renderer renderer;
        AddCamera({0, 12, -12}, {45, 0, 0});
        AddSun({90, 0, 0}, shadows); // straight down
        AddMesh("box", {0, 0, 0}, {40, 0.1f, 40}, Color{0.8f, 0.8f, 0.8f, 1});
        // The tile covers x from -1 to 1 and z from 3 to 5, and under a vertical sun its shadow
        // has the same outline. The line from the camera at (0, 12, -12) to the ground at z = 4
        // passes height 3 near z = 0, in front of the tile, so the shadowed point is visible.
        AddMesh("box", {0, 3, 4}, {2, 0.2f, 2}, Color{0.8f, 0.8f, 0.8f, 1});
        world->Step(1 / 60.0f);
        renderer.Draw(world->ActiveScene(), 0);
        int w = 0, h = 0;
        const auto pixels = renderer.ReadScreen(w, h);
        const Camera* camera = world->ActiveScene().FindObject("Camera")->GetComponent<Camera>();
        const Mat4 vp = camera->ProjectionMatrix() * camera->ViewMatrix();
        auto sample = [&](Vec3 p) {
            const Vec4 c = vp * Vec4(p, 1);
            // Dividing by w gives coordinates from -1 to 1, which are then scaled to pixels. Rows
            // count from the top, so y is flipped: a height of 0.5 gives (0.5 - 0.25) * 960 = row
            // 240.
            const int x = int((c.x / c.w * 0.5f + 0.5f) * w), y = int((0.5f - c.y / c.w * 0.5f) * h);
            // ASSERT macros need a function returning void, so a point off the screen is recorded
            // here and the clamp below keeps the read inside the buffer.
            EXPECT_TRUE(x >= 0 && x < w && y >= 0 && y < h);
            return At(pixels, w, std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1));
        };
        // The camera sees the ground beneath the tile past the tile's near edge.
        const Rgba inShadow = sample({0, 0.05f, 4}), inSun = sample({-4, 0.05f, 4});
        // With shadows off the two points must match, which shows that the difference in the other
        // pass comes from the shadow and not from their positions.
        if (shadows == LightShadows::None) EXPECT_NEAR(inShadow.r, inSun.r, 3);
        else EXPECT_LT(inShadow.r, inSun.r - 60) << "ground under the tile is in its shadow";
    }
}

TEST_F(RenderTest, CamerasDrawInDepthOrderAndReplacementShadersDrawOnlyMatchingObjects) {
    REQUIRE_GL_WINDOW(window);
    Renderer renderer;
    AddSun({50, 30, 0});
    AddMesh("box", {0, 0, 0}, {40, 0.1f, 40}, Color{0.8f, 0.8f, 0.8f, 1});
    // Two cameras on the screen: the one with the higher depth draws last, over the other.
    Camera* late = AddCamera({0, 10, 0}, {90, 0, 0}, "Late");
    // Late is created before Early, so drawing in creation order would leave green on top. Red in
    // the middle shows that depth decides.
    late->depth = 1;
    late->clearFlags = CameraClearFlags::SolidColor;
    late->backgroundColor = Color{1, 0, 0, 1};
    late->cullingMask = 0; // draws nothing but its clear colour
    Camera* early = AddCamera({0, 10, 0}, {90, 0, 0}, "Early");
    early->clearFlags = CameraClearFlags::SolidColor;
    early->backgroundColor = Color{0, 1, 0, 1};
    // Normals of opaque objects into a texture, seen from above: the ground faces the lens.
    Camera* normals = AddCamera({0, 10, 0}, {90, 0, 0}, "Normals");
    normals->depth = -1;
    normals->clearFlags = CameraClearFlags::SolidColor;
    normals->backgroundColor = Color{0, 0, 0, 0};
    // A camera with a target texture draws there and leaves the screen alone, so the pixel sampled
    // from the screen depends on Late and Early.
    normals->targetTexture = std::make_shared<RenderTexture>(64, 64, 24);
    normals->SetReplacementShader(Shader::Find("normals"), "RenderType");
    // A shader with no sub-shader for opaque objects draws none of them.
    Camera* none = AddCamera({0, 10, 0}, {90, 0, 0}, "None");
    none->depth = -2;
    none->clearFlags = CameraClearFlags::SolidColor;
    none->backgroundColor = Color{0, 0, 0, 0};
    none->targetTexture = std::make_shared<RenderTexture>(64, 64, 24);
    // The one sub-shader is tagged Transparent, so the ground box finds no match for its
    // RenderType and the texture keeps its clear colour of zeros.
    none->SetReplacementShader(std::make_shared<Shader>(Shader{"glass", {SubShader{{{"RenderType", "Transparent"}}, "normals"}}}),
                               "RenderType");
    world->Step(1 / 60.0f);
    renderer.Draw(world->ActiveScene(), 0);

    int w = 0, h = 0;
    const auto screen = renderer.ReadScreen(w, h);
    const Rgba top = At(screen, w, w / 2, h / 2);
    EXPECT_EQ(top.r, 255);
    EXPECT_EQ(top.g, 0);
    const auto normalPixels = renderer.ReadTexture(normals->targetTexture);
    // At does not check its index, so a texture of the wrong size has to end the test here.
    ASSERT_EQ(normalPixels.size(), 64u * 64 * 4);
    // Normals are stored as n * 0.5 + 0.5, so (0, 0, -1) becomes (0.5, 0.5, 0), or about (128,
    // 128, 0) in bytes.
    const Rgba n = At(normalPixels, 64, 32, 32);
    // View space: the camera looks along +z, so a surface facing it has normal -z.
    EXPECT_NEAR(n.r, 128, 2);
    EXPECT_NEAR(n.g, 128, 2);
    EXPECT_NEAR(n.b, 0, 2);
    const Rgba nothing = At(renderer.ReadTexture(none->targetTexture), 64, 32, 32);
    EXPECT_EQ(nothing.r + nothing.g + nothing.b + nothing.a, 0);
    // The count includes the cameras that draw into textures and the one whose culling mask is
    // empty.
    EXPECT_EQ(renderer.LastStats().cameras, 4);
}

TEST_F(RenderTest, EachSharedMeshGoesToTheGpuOnceAndCamerasGetTheDepthTexturesTheyAskFor) {
    REQUIRE_GL_WINDOW(window);
    Renderer renderer;
    Camera* camera = AddCamera({0, 5, -10}, {20, 0, 0});
    camera->depthTextureMode = DepthTextureMode::Depth | DepthTextureMode::DepthNormals;
    // Five rows of eight boxes: i = 0 lands at x = -4, z = 0 and i = 39 at x = 3, z = 4.
    for (int i = 0; i < 40; ++i) AddMesh("box", {float(i % 8) - 4, 0, float(i / 8)}, {0.5f, 0.5f, 0.5f}, Color{});
    AddMesh("sphere", {0, 2, 0}, {1, 1, 1}, Color{});
    world->Step(1 / 60.0f);
    renderer.Draw(world->ActiveScene(), 0);
    // There are 41 mesh objects but two distinct meshes, box and sphere.
    EXPECT_EQ(renderer.UploadedMeshCount(), 2u);
    for (const char* name : {"_CameraDepthTexture", "_CameraDepthNormalsTexture"}) {
        auto texture = Shader::GetGlobalTexture(name);
        ASSERT_NE(texture, nullptr) << name;
        EXPECT_EQ(texture->Width(), 540);
        EXPECT_EQ(texture->Height(), 960);
    }
    // Global textures are static and would outlive this test, so a later one could find them by
    // name.
    Shader::ClearGlobalTextures();
}

TEST_F(RenderTest, ParticlesShowWhileTheEffectPlaysAndGoWhenCleared) {
    REQUIRE_GL_WINDOW(window);
    Renderer renderer;
    Camera* camera = AddCamera({0, 1, -6}, {0, 0, 0});
    camera->clearFlags = CameraClearFlags::SolidColor;
    camera->backgroundColor = Color{0, 0, 0, 1};
    GameObject* o = world->CreateObject("Sparks");
    auto* fx = o->AddComponent<ParticleEffect>();
    fx->startColor = Color{1, 0, 1, 1};
    // 200 a second over the 20 simulated frames, a third of a second, gives roughly 66 particles.
    // With a lifetime of 2 seconds none of them has expired by the time of the draw.
    fx->emissionRate = 200;
    fx->startSize = 0.3f;
    fx->lifetime = 2;
    world->Step(1 / 60.0f);
    for (int i = 0; i < 20; ++i) fx->Simulate(1 / 60.0f);
    ASSERT_FALSE(fx->Particles().empty());
    // Draws the scene anew on each call, then counts magenta in every second column of every
    // second row, a quarter of the pixels. The clear colour is black, so the background cannot
    // count.
    auto magenta = [&] {
        renderer.Draw(world->ActiveScene(), 0);
        int w = 0, h = 0;
        const auto pixels = renderer.ReadScreen(w, h);
        int n = 0;
        for (int y = 0; y < h; y += 2)
            for (int x = 0; x < w; x += 2) {
                const Rgba p = At(pixels, w, x, y);
                n += p.r > 100 && p.b > 100 && p.g < 40;
            }
        return n;
    };
    EXPECT_GT(magenta(), 50);
    // No step runs between this call and the next draw, so the live particles have to be gone at
    // once, not fade out over their lifetime.
    fx->Stop(true);
    EXPECT_EQ(magenta(), 0);
}

TEST_F(RenderTest, TextMeshLabelsSitOnTheirAnchorFacingTheCamera) {
    REQUIRE_GL_WINDOW(window);
    // The font is shared and not tied to a world, so one load before the loop serves the label in
    // every pass.
    ASSERT_TRUE(Font::Shared().Load(std::string(PAVERUN_SOURCE_ASSETS) + "/fonts/ui.ttf"));
    struct Case {
        TextAnchor anchor;
        int side; // where the glyphs lie from the label's origin: -1 left, 0 around it, 1 right
    };
    for (const Case c : {Case{TextAnchor::MiddleCenter, 0}, Case{TextAnchor::MiddleLeft, 1},
                         Case{TextAnchor::MiddleRight, -1}}) {
        world = std::make_unique<World>(assets, registry);
        Renderer renderer;
        Camera* camera = AddCamera({0, 0, -5}, {0, 0, 0});
        camera->clearFlags = CameraClearFlags::SolidColor;
        camera->backgroundColor = Color{0, 0, 0, 1};
        GameObject* o = world->CreateObject("Label");
        TextMesh* label = o->AddComponent<TextMesh>();
        label->text = "小明 wins";
        label->characterSize = 0.5f;
        label->anchor = c.anchor;
        label->color = Color{1, 1, 0, 1};
        world->Step(1 / 60.0f);
        renderer.Draw(world->ActiveScene(), 0);
        int w = 0, h = 0;
        const auto pixels = renderer.ReadScreen(w, h);
        int left = 0, right = 0;
        // The label's origin projects to the centre of the picture, so the 80 rows from 440 to 519
        // cross its text.
        for (int y = h / 2 - 40; y < h / 2 + 40; ++y)
            for (int x = 0; x < w; ++x) {
                const Rgba p = At(pixels, w, x, y);
                // The conditional picks which counter to increment: columns below 270 count as
                // left, the others as right.
                if (p.r > 200 && p.g > 200 && p.b < 60) (x < w / 2 ? left : right)++;
            }
        SCOPED_TRACE(int(c.anchor));
        EXPECT_GT(left + right, 200) << "yellow glyphs in the middle rows";
        if (c.side == 0) {
            // The two halves of the text need not hold equal ink, so a left share from 0.3 to 0.7
            // passes. With no yellow pixels the division gives NaN, which fails the check too.
            EXPECT_NEAR(double(left) / (left + right), 0.5, 0.2);
        } else if (c.side > 0) {
            // The anchor names the point of the text that sits on the origin: with MiddleLeft the
            // text starts there, so nothing may reach the left half.
            EXPECT_EQ(left, 0);
        } else {
            EXPECT_EQ(right, 0);
        }
    }
}

} // namespace
