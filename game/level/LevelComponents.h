#pragma once
#include "engine/data/ComponentRegistry.h"

// Registers the brick spawner, the loop route and the route follower with their file fields.
void RegisterLevelComponents(engine::ComponentRegistry& registry);
