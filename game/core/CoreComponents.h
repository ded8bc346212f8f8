#pragma once
#include "engine/data/ComponentRegistry.h"

// Registers the application core's scene components.
void RegisterCoreComponents(engine::ComponentRegistry& registry);
