/*
 * Registers StartScene with the component registry under its class name.
 */
#include "game/core/CoreComponents.h"

#include "game/core/StartScene.h"

void RegisterCoreComponents(engine::ComponentRegistry& registry) { registry.Add<StartScene>("StartScene"); }
