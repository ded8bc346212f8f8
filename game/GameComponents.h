#pragma once
#include "engine/data/ComponentRegistry.h"

// Registers every scene component of the game, subsystem by subsystem.
void RegisterGameComponents(engine::ComponentRegistry& registry);
