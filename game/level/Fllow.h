#pragma once
// Moves its object along a route at a constant speed, facing the direction of travel.
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "game/level/BaseRoute.h"

namespace engine {
class ComponentRegistry;
}

class Fllow : public engine::Component {
public:
    float speed = 0; // distance units per second

    void Start() override;
    void Update() override;

private:
    friend void RegisterLevelComponents(engine::ComponentRegistry& registry);

    engine::Handle<BaseRoute> route;
    float dis = 0; // distance travelled; grows without bound, the route wraps it
    bool _noRouteLogged = false;
};
