#include "engine/EngineComponents.h"

#include "engine/render/RenderComponents.h"
#include "engine/ui/UiComponents.h"

namespace engine {

void RegisterEngineComponents(ComponentRegistry& registry) {
    RegisterRenderComponents(registry);
    RegisterUiComponents(registry);
}

EngineSystems::EngineSystems(World& w) : world(w), ui(w) { world.AddSystem(&ui); }

EngineSystems::~EngineSystems() { world.RemoveSystem(&ui); }

} // namespace engine
