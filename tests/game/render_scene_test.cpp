// The game on screen: pictures of a real level drawn offscreen, checked for what a player
// must see in them, and the rendering aids that scenes place on cameras.
#include <gtest/gtest.h>

#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "game/pilot/Autopilot.h"
#include "game/race/GameMgr.h"
#include "game/racers/Player.h"
#include "game/services/CameraDepthTextureMode.h"
#include "game/services/NormalsReplacementShader.h"
#include "support/GlWindow.h"
#include "support/RaceFixture.h"
#include "support/TestSession.h"

namespace {

struct Rgb {
    int r, g, b;
};

bool IsSky(Rgb p) { return p.b >= 200 && p.b > p.r + 15 && p.g > p.r; }
bool IsWater(Rgb p) { return p.r < 120 && p.b > p.r + 60 && p.b > p.g + 20; }
bool IsGround(Rgb p) { return p.g > p.r + 40 && p.g > p.b + 40; }

struct Picture {
    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0;

    Rgb At(int x, int y) const {
        const std::size_t i = (std::size_t(y) * width + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    // Share of the pixels in rows [top, bottom) that pass `test`.
    template <class Test>
    double Share(Test test, int top, int bottom) const {
        long n = 0, all = 0;
        for (int y = top; y < bottom; y += 2)
            for (int x = 0; x < width; x += 2, ++all) n += test(At(x, y));
        return all ? double(n) / double(all) : 0;
    }
};

struct LevelOnScreen : ::testing::Test, testsupport::RaceFixture {
    std::unique_ptr<engine::Renderer> renderer;

    Picture Draw() {
        renderer->Draw(world->ActiveScene(), float(world->Clock().time));
        Picture p;
        p.pixels = renderer->ReadScreen(p.width, p.height);
        return p;
    }
    void Fly(Autopilot& pilot, float seconds) {
        for (int i = 0, n = int(seconds * 60); i < n; ++i) {
            engine::Input::BeginFrame();
            pilot.Drive(*world);
            world->Step(1 / 60.0f);
        }
    }
    // Where a point of the world shows on the screen, if it does.
    std::optional<std::pair<int, int>> OnScreen(engine::Vec3 p) const {
        engine::Camera* camera = engine::Camera::Main();
        const engine::Vec4 c = camera->ProjectionMatrix() * camera->ViewMatrix() * engine::Vec4(p, 1);
        if (c.w <= 0) return std::nullopt;
        const int x = int((c.x / c.w * 0.5f + 0.5f) * engine::Screen::Width());
        const int y = int((0.5f - c.y / c.w * 0.5f) * engine::Screen::Height());
        if (x < 0 || y < 0 || x >= engine::Screen::Width() || y >= engine::Screen::Height()) return std::nullopt;
        return std::make_pair(x, y);
    }
    // The racers whose bodies show on screen in something other than sky, water or ground,
    // looked for from hip to head: a pose (a jump, a cheer) may leave any one height bare.
    int RacersSeen(const Picture& picture) const {
        int seen = 0;
        for (Role* role : world->ActiveScene().FindObjectsOfType<Role>()) {
            bool shows = false;
            for (float height : {0.8f, 1.1f, 1.4f, 1.7f}) {
                auto at = OnScreen(role->transform().Position() + engine::Vec3(0, height, 0));
                if (!at) continue;
                const Rgb p = picture.At(at->first, at->second);
                shows |= !IsSky(p) && !IsWater(p) && !IsGround(p);
            }
            seen += shows;
        }
        return seen;
    }
};

TEST_F(LevelOnScreen, TheGridTheRaceAndTheFinishShowSkyWaterIslandsAndRacers) {
    REQUIRE_GL_WINDOW(window);
    renderer = std::make_unique<engine::Renderer>();
    renderer->settings.drawScreens = false; // the world alone; the screens have their own tests
    Autopilot pilot(3); // a pilot that reaches the finish of level 1
    ASSERT_TRUE(world->LoadScene("1"));
    ASSERT_NE(engine::Camera::Main(), nullptr) << "the level has a main camera";
    RunFor(0.2f);
    // The level's camera carries the rendering aids: its depth texture and the normals camera.
    EXPECT_EQ(engine::Camera::Main()->depthTextureMode, engine::DepthTextureMode::Depth);
    EXPECT_NE(engine::Camera::Main()->transform().Find("Normals camera"), nullptr);
    GameMgr* mgr = GameMgr::Instance.Get();
    ASSERT_NE(mgr, nullptr);
    Player* player = mgr->player.Get();
    ASSERT_NE(player, nullptr);

    // Waiting on the grid: the camera faces the player with the sky behind.
    Picture grid = Draw();
    EXPECT_GT(grid.Share(IsSky, 0, grid.height / 8), 0.9) << "sky along the top";
    EXPECT_GT(grid.Share(IsWater, grid.height / 3, grid.height) + grid.Share(IsGround, grid.height / 3, grid.height), 0.3);
    EXPECT_EQ(RacersSeen(grid), 1) << "the player stands in the middle of the picture";
    // Its name tag above it: light glyphs around the tag's centre.
    ASSERT_NE(player->nameCanvas.Get(), nullptr);
    auto tag = OnScreen(player->nameCanvas->transform().Position());
    ASSERT_TRUE(tag);
    int glyphPixels = 0;
    for (int y = tag->second - 20; y < tag->second + 20; ++y)
        for (int x = tag->first - 60; x < tag->first + 60; ++x) {
            const Rgb p = grid.At(x, y);
            glyphPixels += p.r > 225 && p.g > 225 && p.b > 225;
        }
    EXPECT_GT(glyphPixels, 30) << "the player's name is drawn over its head";

    // Racing: the camera behind the player looks down the course over islands and water.
    Fly(pilot, 8);
    ASSERT_EQ(mgr->gameState, GameState::Play);
    Picture race = Draw();
    EXPECT_GT(race.Share(IsGround, 0, race.height), 0.15) << "an island";
    EXPECT_GT(race.Share(IsWater, 0, race.height), 0.05) << "water";
    EXPECT_GE(RacersSeen(race), 1);

    // Once the player is through the finish, the picture still shows the level.
    for (int i = 0; i < 120 && player->roleState != RoleState::END; ++i) Fly(pilot, 1);
    ASSERT_EQ(player->roleState, RoleState::END) << "the autopilot finishes level 1";
    Fly(pilot, 1);
    Picture finish = Draw();
    EXPECT_GT(finish.Share(IsGround, 0, finish.height) + finish.Share(IsWater, 0, finish.height), 0.3);
    EXPECT_GE(RacersSeen(finish), 1);
}

TEST_F(LevelOnScreen, TheSameSeedDrawsTheSamePictures) {
    REQUIRE_GL_WINDOW(window);
    auto picture = [] {
        testsupport::RaceFixture run;
        engine::Renderer renderer;
        Autopilot pilot(4);
        EXPECT_TRUE(run.world->LoadScene("1"));
        for (int i = 0; i < 6 * 60; ++i) {
            engine::Input::BeginFrame();
            pilot.Drive(*run.world);
            run.world->Step(1 / 60.0f);
        }
        renderer.Draw(run.world->ActiveScene(), float(run.world->Clock().time));
        int w = 0, h = 0;
        return renderer.ReadScreen(w, h);
    };
    const auto first = picture(), second = picture();
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first == second);
}

// The rendering aids on a plain scene (not a level: no level check applies).
struct RenderingAids : ::testing::Test {
    testsupport::TempDir assets;
    GameSession session{[&] {
        SessionSettings s = testsupport::TestSession(assets.Path(), "");
        s.gameRules = false;
        return s;
    }()};
    engine::World* world = &session.World();

    RenderingAids() { engine::Screen::SetSize(540, 960); }
    ~RenderingAids() override { engine::Shader::ClearGlobalTextures(); }

    engine::Scene& Load(const std::string& json) {
        std::filesystem::create_directories(assets.File("scenes"));
        std::ofstream(assets.File("scenes/aids.json")) << json;
        EXPECT_TRUE(world->LoadScene("aids"));
        return world->ActiveScene();
    }
};

TEST_F(RenderingAids, CameraDepthTextureModeSetsItsCameraWhenCreatedAndWhenEdited) {
    // Either order of the two components on the object.
    for (const char* components :
         {R"({"type": "Camera"}, {"type": "CameraDepthTextureMode", "depthTextureMode": ["Depth"]})",
          R"({"type": "CameraDepthTextureMode", "depthTextureMode": ["Depth"]}, {"type": "Camera"})"}) {
        SCOPED_TRACE(components);
        engine::Scene& scene =
            Load(std::string(R"({"objects": [{"name": "Eye", "components": [)") + components + "]}]}");
        engine::GameObject* eye = scene.FindObject("Eye");
        auto* camera = eye->GetComponent<engine::Camera>();
        EXPECT_EQ(camera->depthTextureMode, engine::DepthTextureMode::Depth);
        eye->GetComponent<CameraDepthTextureMode>()->SetDepthTextureMode(engine::DepthTextureMode::DepthNormals);
        EXPECT_EQ(camera->depthTextureMode, engine::DepthTextureMode::DepthNormals);
    }
}

TEST_F(RenderingAids, NormalsReplacementShaderAddsAChildCameraDrawingNormalsIntoAGlobalTexture) {
    REQUIRE_GL_WINDOW(window);
    engine::Renderer renderer;
    engine::Scene& scene = Load(R"({"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "layer": 3, "position": [0, 10, 0], "rotation": [90, 0, 0],
         "components": [{"type": "Camera", "depth": 0, "fieldOfView": 50, "farClipPlane": 80},
                        {"type": "NormalsReplacementShader", "normalsShader": "normals"}]},
        {"name": "Ground", "scale": [40, 0.1, 40], "components": [{"type": "MeshFilter", "mesh": "box"},
            {"type": "MeshRenderer", "material": {"color": "#808080"}}]}]})");
    EXPECT_EQ(scene.FindObject("Main Camera")->transform().ChildCount(), 0u) << "made on the first frame";
    world->Step(1 / 60.0f);

    engine::GameObject* source = scene.FindObject("Main Camera");
    ASSERT_EQ(source->transform().ChildCount(), 1u);
    engine::GameObject& child = source->transform().GetChild(0)->gameObject();
    EXPECT_EQ(child.Name(), "Normals camera");
    EXPECT_EQ(child.Layer(), 3);
    EXPECT_NEAR(glm::distance(child.transform().Position(), source->transform().Position()), 0, 1e-5);
    auto* camera = child.GetComponent<engine::Camera>();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->depth, -1);
    EXPECT_EQ(camera->fieldOfView, 50);
    EXPECT_EQ(camera->farClipPlane, 80);
    ASSERT_NE(camera->targetTexture, nullptr);
    EXPECT_EQ(camera->targetTexture->Width(), 540);
    EXPECT_EQ(camera->targetTexture->Height(), 960);
    EXPECT_EQ(camera->targetTexture->DepthBits(), 24);
    EXPECT_EQ(engine::Shader::GetGlobalTexture(NormalsReplacementShader::kTextureName), camera->targetTexture);
    ASSERT_NE(camera->ReplacementShader(), nullptr);
    EXPECT_EQ(camera->ReplacementTag(), "RenderType");

    // The child follows its parent and fills the texture before the parent draws.
    source->transform().SetPosition({2, 10, 0});
    EXPECT_NEAR(child.transform().Position().x, 2, 1e-5);
    renderer.Draw(scene, 0);
    EXPECT_EQ(renderer.LastStats().cameras, 2);
    const auto normals = renderer.ReadTexture(camera->targetTexture);
    const std::size_t middle = (std::size_t(480) * 540 + 270) * 4;
    ASSERT_GT(normals.size(), middle + 3);
    // The ground faces the camera: view-space normal -z.
    EXPECT_NEAR(normals[middle], 128, 2);
    EXPECT_NEAR(normals[middle + 1], 128, 2);
    EXPECT_NEAR(normals[middle + 2], 0, 2);

    // Gone with its object: the global texture no longer names it.
    world->Destroy(source);
    world->Step(1 / 60.0f);
    EXPECT_EQ(engine::Shader::GetGlobalTexture(NormalsReplacementShader::kTextureName), nullptr);
}

} // namespace
