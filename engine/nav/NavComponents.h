#pragma once
#include "engine/data/ComponentRegistry.h"

namespace engine {

// Registers NavSurface and NavAgent with the fields files may set.
void RegisterNavComponents(ComponentRegistry& registry);

} // namespace engine
