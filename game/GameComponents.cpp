#include "game/GameComponents.h"

#include "game/core/CoreComponents.h"
#include "game/screens/UIMgr.h"

void RegisterGameComponents(engine::ComponentRegistry& registry) {
    RegisterCoreComponents(registry);
    registry.Add<UIMgr>("UIMgr");
}
