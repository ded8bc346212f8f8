// The 24 character skins as the game's files give them: each builds without a fault on the
// bones the clips move, stays within a racer's triangle budget and differs from every other
// skin in its parts, not only in its colours.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/EngineComponents.h"
#include "engine/render/MeshFilter.h"
#include "engine/scene/World.h"
#include "game/GameComponents.h"
#include "game/core/GameConst.h"
#include "game/racers/Character.h"
#include "support/LogCapture.h"

using namespace engine;

namespace {

TEST(Skins, EverySkinBuildsOnTheBonesWithinItsBudgetAndHasAShapeOfItsOwn) {
    DefineGameLayers();
    ComponentRegistry registry;
    RegisterEngineComponents(registry);
    RegisterGameComponents(registry);
    AssetReader assets(PAVERUN_SOURCE_ASSETS);
    World world(assets, registry);
    testsupport::LogCapture log;
    std::map<std::string, std::string> shapes; // a skin's parts and meshes, colours left out
    std::set<const Mesh*> meshes;
    for (const std::string& name : GameConst::SkinNames) {
        SCOPED_TRACE(name);
        GameObject* model = world.Instantiate("character/" + name);
        ASSERT_NE(model, nullptr);
        const Character* character = model->GetComponent<Character>();
        ASSERT_NE(character, nullptr);
        Transform* basket = model->transform().Find("Model/Basket");
        ASSERT_NE(basket, nullptr);
        EXPECT_EQ(character->Basket.Get(), &basket->gameObject());
        // The clips turn and move the bones: they stay unscaled pivots, so a turn moves their
        // parts without shearing them.
        for (const char* bone : {"Body", "Head", "Arm_L", "Arm_R", "Leg_L", "Leg_R"}) {
            Transform* t = model->transform().Find(std::string("Model/") + bone);
            ASSERT_NE(t, nullptr) << bone;
            EXPECT_EQ(t->LocalScale(), Vec3(1)) << bone;
        }
        std::size_t triangles = 0;
        std::string shape;
        float top = 0;
        for (const MeshFilter* filter : model->GetComponentsInChildren<MeshFilter>(true)) {
            ASSERT_NE(filter->GetMesh(), nullptr);
            triangles += filter->GetMesh()->indices.size() / 3;
            meshes.insert(filter->GetMesh());
            const Mat4& m = filter->transform().LocalToWorldMatrix();
            for (const Vec3& p : filter->GetMesh()->positions) top = std::max(top, Vec3(m * Vec4(p, 1)).y);
            shape += filter->gameObject().Name() + ":" + filter->GetMesh()->name + ";";
        }
        EXPECT_GE(triangles, 300u);
        EXPECT_LE(triangles, 900u) << "16 racers are drawn at once";
        EXPECT_GT(top, 1.9f) << "about two units tall";
        EXPECT_LT(top, 2.8f);
        for (const auto& [other, otherShape] : shapes) EXPECT_NE(shape, otherShape) << "shaped like " << other;
        shapes[name] = shape;
        world.Destroy(model);
    }
    EXPECT_EQ(log.CountLevel('E'), 0);
    EXPECT_LT(meshes.size(), 80u) << "the skins share their meshes";
}

} // namespace
