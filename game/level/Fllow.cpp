#include "game/level/Fllow.h"

#include "engine/base/Log.h"
#include "engine/scene/World.h"

void Fllow::Start() { dis = 0; }

void Fllow::Update() {
    BaseRoute* r = route.Get();
    if (!r) {
        // Nothing to follow: stay put, and say so once rather than every frame.
        if (!_noRouteLogged) engine::Log::Error("Fllow \"" + gameObject().Name() + "\" has no route; it stays where it is");
        _noRouteLogged = true;
        return;
    }
    dis += engine::World::Current()->Clock().deltaTime * speed;
    transform().SetPosition(r->GetRoutePoint(dis).position);
    const BaseRoute::RoutePoint ahead = r->GetRoutePoint(dis);
    // A route with no direction (one that stands still) keeps the current facing.
    if (ahead.direction != engine::Vec3(0.0f)) transform().SetRotation(engine::LookRotation(ahead.direction));
}
