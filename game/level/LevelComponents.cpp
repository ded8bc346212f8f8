#include "game/level/LevelComponents.h"

#include "game/level/BrickMaker.h"
#include "game/level/Fllow.h"
#include "game/level/LoopRoute.h"

namespace engine {

// A route's waypoints are written as a plain list of object paths (null for an empty entry).
template <>
struct FieldCodec<BaseRoute::WaypointList> {
    static void Read(const Json& j, BaseRoute::WaypointList& v, FieldReader& r) {
        FieldCodec<std::vector<Handle<GameObject>>>::Read(j, v.items, r);
    }
    static Json Write(const BaseRoute::WaypointList& v, const FieldWriter& w) {
        return FieldCodec<std::vector<Handle<GameObject>>>::Write(v.items, w);
    }
};

} // namespace engine

void RegisterLevelComponents(engine::ComponentRegistry& registry) {
    registry.Add<BrickMaker>("BrickMaker").Field("loopTime", &BrickMaker::loopTime);
    registry.Add<LoopRoute>("LoopRoute")
        .Field("smoothRoute", &BaseRoute::smoothRoute)
        .Field("waypoints", &BaseRoute::waypointList);
    registry.Add<Fllow>("Fllow").Field("route", &Fllow::route).Field("speed", &Fllow::speed);
}
