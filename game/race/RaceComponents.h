#pragma once
#include "engine/data/ComponentRegistry.h"

// Registers the race controller, grid, finish, score platforms and camera director.
void RegisterRaceComponents(engine::ComponentRegistry& registry);
