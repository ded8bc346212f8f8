/*
 * Binds the settable fields of the navigation surface and agent to the component registry, each as
 * a text name paired with a pointer to member.
 */
#include "engine/nav/NavComponents.h"

#include "engine/nav/NavAgent.h"
#include "engine/nav/NavSurface.h"

namespace engine {

void RegisterNavComponents(ComponentRegistry& registry) {
    registry.Add<NavSurface>("NavSurface")
        .Field("area", &NavSurface::area)
        .Field("size", &NavSurface::size)
        .Field("center", &NavSurface::center)
        .Field("useMesh", &NavSurface::useMesh);
    // The destination and the stopped flag are run-time state and are not registered.
    registry.Add<NavAgent>("NavAgent")
        .Field("speed", &NavAgent::speed)
        .Field("angularSpeed", &NavAgent::angularSpeed)
        .Field("stoppingDistance", &NavAgent::stoppingDistance)
        .Field("areaMask", &NavAgent::areaMask);
}

} // namespace engine
