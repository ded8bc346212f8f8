#pragma once
#include "engine/data/ComponentRegistry.h"

// Names the physics layers the game uses (racers, road, laid bricks, shortcuts, water, UI).
void DefineGameLayers();

// Registers every scene component of the game, subsystem by subsystem.
void RegisterGameComponents(engine::ComponentRegistry& registry);

namespace engine {
class World;
}
// Makes the world refuse level scenes that cannot hold a race.
void AttachGameRules(engine::World& world);
