#include "game/GameComponents.h"

#include "game/core/CoreComponents.h"

void RegisterGameComponents(engine::ComponentRegistry& registry) { RegisterCoreComponents(registry); }
