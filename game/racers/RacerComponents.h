#pragma once
#include "engine/data/ComponentRegistry.h"

// Registers the racers, their character models and the course props they react to.
void RegisterRacerComponents(engine::ComponentRegistry& registry);
