#pragma once
#include "engine/data/ComponentRegistry.h"

namespace engine {

// Registers Animator ("controller": resource path, "speed").
void RegisterAnimationComponents(ComponentRegistry& registry);

} // namespace engine
