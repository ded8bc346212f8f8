/*
 * Connects the game to the engine: it names the layers, registers the component types and installs
 * the race's rules on a world. RegisterGameComponents defines the layers itself, so running it
 * before AttachGameRules lets the latter find the "Role" layer. AttachGameRules also needs the
 * physics system to be in the world already.
 */
#include "game/GameComponents.h"

#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/Layers.h"
#include "engine/scene/World.h"
#include "game/race/LevelCheck.h"
#include "game/core/CoreComponents.h"
#include "game/level/LevelComponents.h"
#include "game/race/RaceComponents.h"
#include "game/racers/RacerComponents.h"
#include "game/screens/ScreenComponents.h"
#include "game/screens/StoreComponents.h"
#include "game/screens/UIMgr.h"
#include "game/services/AudioMgr.h"
#include "game/services/CameraDepthTextureMode.h"
#include "game/services/NormalsReplacementShader.h"

void DefineGameLayers() {
    engine::Layers::Define(5, "UI");
    engine::Layers::Define(8, "Role");
    engine::Layers::Define(9, "Road");
    engine::Layers::Define(10, "PaveBrick");
    engine::Layers::Define(11, "ShortCut");
    engine::Layers::Define(12, "Hell");
}

void RegisterGameComponents(engine::ComponentRegistry& registry) {
    DefineGameLayers();
    RegisterCoreComponents(registry);
    RegisterRaceComponents(registry);
    RegisterRacerComponents(registry);
    RegisterLevelComponents(registry);
    RegisterScreenComponents(registry);
    RegisterStoreComponents(registry);
    registry.Add<UIMgr>("UIMgr");
    registry.Add<AudioMgr>("AudioMgr");
    registry.Add<CameraDepthTextureMode>("CameraDepthTextureMode")
        .Property("depthTextureMode", &CameraDepthTextureMode::DepthTextureMode,
                  &CameraDepthTextureMode::SetDepthTextureMode);
    registry.Add<NormalsReplacementShader>("NormalsReplacementShader")
        .Property("normalsShader", &NormalsReplacementShader::NormalsShaderName,
                  &NormalsReplacementShader::SetNormalsShaderName);
}

// Without a PhysicsWorld, or with no "Role" layer defined, the collision rule is skipped silently,
// while the scene check is installed in either case.
void AttachGameRules(engine::World& world) {
    // Racers run through each other: nothing in the race reacts to two racers touching, and
    // a shove between two racers would only get them stuck.
    if (auto* physics = world.GetSystem<engine::PhysicsWorld>()) {
        const int role = engine::Layers::NameToLayer("Role");
        if (role >= 0) physics->SetLayerCollision(role, role, false);
    }
    // All problems are joined into one text, so "a" and "b" become "a; b". The text stays empty
    // when CheckLevel finds nothing.
    world.SetSceneCheck([](engine::Scene& scene) {
        std::string all;
        for (const std::string& problem : CheckLevel(scene)) all += (all.empty() ? "" : "; ") + problem;
        return all;
    });
}
