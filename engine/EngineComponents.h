#pragma once
// Everything the engine offers to files and to the frame loop, in one place for the
// application and the scenario tests.
#include "engine/ads/AdEventQueue.h"
#include "engine/ads/AdPanelView.h"
#include "engine/audio/AudioSystem.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/World.h"
#include "engine/ui/UiSystem.h"

namespace engine {

// Registers the component types of every engine module.
void RegisterEngineComponents(ComponentRegistry& registry);

// The engine's frame systems for one world: attached while this object lives.
class EngineSystems {
public:
    // `soundDevice`: the device the audio system opens; none (or one that fails) runs silent.
    explicit EngineSystems(World& world, std::unique_ptr<AudioBackend> soundDevice = nullptr);
    ~EngineSystems();
    EngineSystems(const EngineSystems&) = delete;
    EngineSystems& operator=(const EngineSystems&) = delete;

    World& world;
    AdSystem ads; // first: ad events reach the game at the start of the frame
    AdPanelView adPanel; // then the ad on screen, before any press is routed
    UiSystem ui;
    AudioSystem audio;
    NavigationSystem nav;
    PhysicsWorld physics;
};

} // namespace engine
