/*
 * Connects the engine's modules to a component registry and its frame systems to one world. The
 * world is handed the addresses of members, so the object attaches them on construction and must
 * detach them before they die.
 */
#include "engine/EngineComponents.h"

#include "engine/animation/AnimationComponents.h"
#include "engine/audio/AudioComponents.h"
#include "engine/fx/FxComponents.h"
#include "engine/nav/NavComponents.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/render/RenderComponents.h"
#include "engine/ui/UiComponents.h"

namespace engine {

void RegisterEngineComponents(ComponentRegistry& registry) {
    RegisterRenderComponents(registry);
    RegisterUiComponents(registry);
    RegisterAnimationComponents(registry);
    RegisterFxComponents(registry);
    RegisterAudioComponents(registry);
    RegisterNavComponents(registry);
    RegisterPhysicsComponents(registry);
}

EngineSystems::EngineSystems(World& w, std::unique_ptr<AudioBackend> soundDevice)
    : world(w), adPanel(w), ui(w), audio(std::move(soundDevice)) {
    world.AddSystem(&ads);
    world.AddSystem(&adPanel);
    world.AddSystem(&ui);
    world.AddSystem(&audio);
    world.AddSystem(&physics);
    world.AddSystem(&nav);
}

EngineSystems::~EngineSystems() {
    // Members are destroyed only after this body ends, so each system is still whole when it is
    // taken out, in reverse of the order added.
    world.RemoveSystem(&nav);
    world.RemoveSystem(&physics);
    world.RemoveSystem(&audio);
    world.RemoveSystem(&ui);
    world.RemoveSystem(&adPanel);
    world.RemoveSystem(&ads);
}

} // namespace engine
