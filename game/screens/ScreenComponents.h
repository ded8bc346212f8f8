#pragma once
#include "engine/data/ComponentRegistry.h"

// Registers the screens' components (HUD, start, revive, results and its rows) with the
// widget references their templates wire.
void RegisterScreenComponents(engine::ComponentRegistry& registry);
