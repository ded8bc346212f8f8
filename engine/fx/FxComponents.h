#pragma once
#include "engine/data/ComponentRegistry.h"

namespace engine {

// Registers ParticleEffect with its settings.
void RegisterFxComponents(ComponentRegistry& registry);

} // namespace engine
