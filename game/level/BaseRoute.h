#pragma once
// A closed path through an ordered list of waypoints. Any distance along it, however large
// or negative, maps to a point on the loop: on straight segments, or on a Catmull-Rom curve
// through the waypoints. Waypoint positions are cached once, when the route is created.
//
// A route that cannot be walked (fewer than 2 waypoints, or length 0) answers every query
// with its first waypoint's position (the origin when there is none) and no direction, and
// says so once in the log.
#include <string>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Handle.h"

class BaseRoute : public engine::Component {
public:
    class WaypointList {
    public:
        engine::Handle<BaseRoute> route; // for level tools; the game never sets it
        std::vector<engine::Handle<engine::GameObject>> items; // the waypoints in route order
    };

    struct RoutePoint {
        RoutePoint(const engine::Vec3& position, const engine::Vec3& direction)
            : position(position), direction(direction) {}
        engine::Vec3 position;
        engine::Vec3 direction; // unit length; zero where the route has no direction
    };

    bool smoothRoute = true;
    float editorVisualisationSubsteps = 100; // line pieces for drawing a smooth route in a level tool
    WaypointList waypointList;

    void Awake() override;

    RoutePoint GetRoutePoint(float dist);
    engine::Vec3 GetRoutePosition(float dist);

    virtual void CachePositionsAndDistances() = 0;

    float Length() const { return _length; }
    const std::vector<engine::Handle<engine::GameObject>>& Waypoints() const { return waypointList.items; }

protected:
    void SetLength(float length) { _length = length; }
    // Logs a fault of this route; only the first one, so a broken route does not flood the log.
    void ReportFault(const std::string& what);

    int numPoints = 0;
    std::vector<engine::Vec3> points;  // world positions; one more than there are waypoints
    std::vector<float> distances;      // distance along the route at each point

private:
    engine::Vec3 CatmullRom(const engine::Vec3& _P0, const engine::Vec3& _P1, const engine::Vec3& _P2,
                            const engine::Vec3& _P3, float _i) const;
    engine::Vec3 FallbackPosition() const;
    void ReportUnusable();

    // The last position computed.
    int p0n = 0, p1n = 0, p2n = 0, p3n = 0;
    float i = 0;
    engine::Vec3 P0{0.0f}, P1{0.0f}, P2{0.0f}, P3{0.0f};

    float _length = 0;
    bool _faultLogged = false;
};
