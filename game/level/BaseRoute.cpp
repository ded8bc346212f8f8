/*
 * Turns a distance along a closed route into a position and a direction. Awake has the derived
 * class fill points and distances, and each query then wraps the distance onto the loop, finds the
 * segment holding it and interpolates there. Both arrays need one entry more than there are
 * waypoints, the extra one closing the loop. Queries overwrite the stored indices and control
 * points, so they are not const.
 */
#include "game/level/BaseRoute.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/Text.h"

void BaseRoute::Awake() {
    if (waypointList.items.size() >= 2) CachePositionsAndDistances();
    numPoints = int(waypointList.items.size());
    // Said now rather than on the first query, so the level's author sees it at load.
    if (numPoints < 2 || (!distances.empty() && !(distances.back() > 0))) ReportUnusable();
}

void BaseRoute::ReportFault(const std::string& what) {
    if (_faultLogged) return;
    _faultLogged = true;
    engine::Log::Error("Route \"" + gameObject().Name() + "\" " + what);
}

void BaseRoute::ReportUnusable() {
    const std::string where = "; it answers every query with its first waypoint (the origin when there is none)";
    // Tested in this order because a route with too few waypoints also lacks its distances, and
    // the count is the more useful message.
    if (numPoints < 2) ReportFault(engine::Cat("has ", numPoints, " waypoint(s) but needs at least 2", where));
    else if (distances.size() != std::size_t(numPoints) + 1) ReportFault("was never set up" + where);
    else ReportFault("has length 0" + where);
}

engine::Vec3 BaseRoute::FallbackPosition() const {
    if (!points.empty()) return points[0];
    if (!waypointList.items.empty())
        if (engine::GameObject* first = waypointList.items[0].Get()) return first->transform().Position();
    return engine::Vec3(0.0f);
}

engine::Vec3 BaseRoute::GetRoutePosition(float dist) {
    // The length is taken from the cache on the first query, unless SetLength has already given
    // one.
    if (_length == 0 && !distances.empty()) _length = distances.back();
    numPoints = int(waypointList.items.size());
    // The waypoint count is read afresh, so a list that changed size after caching is refused
    // instead of indexing past the arrays. The negated comparison also catches a NaN length.
    if (numPoints < 2 || distances.size() != std::size_t(numPoints) + 1 || !(_length > 0)) {
        ReportUnusable();
        return FallbackPosition();
    }

    // Onto the loop; negative distances count back from the end.
    dist = dist - std::floor(dist / _length) * _length;
    // Rounding in the wrap can land slightly outside the loop.
    dist = std::clamp(dist, 0.0f, _length);
    // An infinite or NaN distance comes out of the wrap as NaN, which clamp lets through.
    if (!std::isfinite(dist)) dist = 0;

    std::size_t point = distances.size() - 1;
    // Finds the first point at or beyond dist, the end of the segment. With distances 0, 10, 20,
    // 30 and dist 12, point is 2, p1n is 1 and i becomes 0.2.
    for (std::size_t k = 0; k < distances.size(); ++k)
        if (distances[k] >= dist) {
            point = k;
            break;
        }
    const int pt = int(point);

    p1n = (numPoints + pt - 1) % numPoints;
    p2n = pt;

    // Read before p2n is wrapped below, so the closing segment ends at the full length and not at
    // waypoint 0's distance.
    const float d1 = distances[std::size_t(p1n)], d2 = distances[std::size_t(p2n)];
    // At dist 0 the segment runs backwards from the last waypoint to point 0, and i is 1, which
    // still gives point 0. Equal distances would divide by zero.
    i = d1 != d2 ? std::clamp((dist - d1) / (d2 - d1), 0.0f, 1.0f) : 0.0f;

    if (smoothRoute) {
        p0n = (numPoints + pt - 2) % numPoints;
        p3n = (pt + 1) % numPoints;
        p2n = p2n % numPoints; // the repeated last point is waypoint 0
        P0 = points[std::size_t(p0n)];
        P1 = points[std::size_t(p1n)];
        P2 = points[std::size_t(p2n)];
        P3 = points[std::size_t(p3n)];
        return CatmullRom(P0, P1, P2, P3, i);
    }
    const engine::Vec3& a = points[std::size_t(p1n)];
    const engine::Vec3& b = points[point];
    return a + (b - a) * i;
}

BaseRoute::RoutePoint BaseRoute::GetRoutePoint(float dist) {
    const engine::Vec3 p1 = GetRoutePosition(dist);
    // The direction is that of a short chord 0.1 ahead; the wrap in GetRoutePosition carries it
    // across the end of the loop.
    const engine::Vec3 p2 = GetRoutePosition(dist + 0.1f);
    const engine::Vec3 delta = p2 - p1;
    const float length = glm::length(delta);
    // Below this the difference is rounding noise, not a direction (a route that stands still).
    const engine::Vec3 direction = length > 1e-5f ? delta / length : engine::Vec3(0.0f);
    return RoutePoint(p1, direction);
}

engine::Vec3 BaseRoute::CatmullRom(const engine::Vec3& _P0, const engine::Vec3& _P1, const engine::Vec3& _P2,
                                   const engine::Vec3& _P3, float _i) const {
    // Gives _P1 at _i = 0 and _P2 at _i = 1, so the curve passes through the waypoints; the outer
    // two only shape the bend.
    return 0.5f * ((2.0f * _P1) + (-_P0 + _P2) * _i + (2.0f * _P0 - 5.0f * _P1 + 4.0f * _P2 - _P3) * _i * _i +
                   (-_P0 + 3.0f * _P1 - 3.0f * _P2 + _P3) * _i * _i * _i);
}
