#pragma once
#include "engine/data/ComponentRegistry.h"

// Registers the store screen and its animation event receiver with the widget references
// the "StoreUI" template wires.
void RegisterStoreComponents(engine::ComponentRegistry& registry);
