#pragma once
// How far places on the course are from the finish along the road: the length of the
// navigation mesh's path to the end point over the racers' road area. Worked out once per
// level for the brick spawners, the portals' doors and exits and the water crossings, so a
// racer comparing its own distance with theirs tells what lies ahead on a course of any
// shape (turns, switchbacks, forks, raised islands) without planning a path per object and
// frame.
#include <cstdint>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/scene/Handle.h"

namespace engine {
class NavigationSystem;
class Scene;
} // namespace engine
class BrickMaker;
class GameMgr;
class PortalDoor;

class CourseProgress {
public:
    // The distance of a place the road does not lead from to the finish.
    static constexpr float kUnreachable = 1e9f;

    struct Spawner {
        engine::Handle<BrickMaker> maker;
        float remaining = kUnreachable;
    };
    struct Portal {
        engine::Handle<PortalDoor> door;
        float doorRemaining = kUnreachable;
        float exitRemaining = kUnreachable;
    };
    // A water crossing robots pave (a "Lane" surface): its two shores' distances.
    struct Crossing {
        float startRemaining = kUnreachable; // the shore farther from the finish
        float endRemaining = kUnreachable;
        float length = 0; // water crossed, along the lane
    };

    // The road distance from `from` to `goal`, or kUnreachable when no complete path joins them.
    static float Remaining(const engine::NavigationSystem& nav, const engine::Vec3& from, const engine::Vec3& goal);
    // The bricks a racer lays paving `length` units of water: one brick about every 0.08 s
    // while it runs 1.2 x 10 units a second, a brick a unit, with a margin for a slanted line.
    static int BricksToCross(float length);

    // Measures the scene's spawners, portals and crossings toward `goal` on `nav`'s mesh.
    void Build(const engine::NavigationSystem& nav, engine::Scene& scene, const GameMgr& mgr, const engine::Vec3& goal);
    // Whether the measures were taken for this race controller on this mesh.
    bool IsFor(const GameMgr* mgr, std::uint64_t meshGeneration) const;

    const std::vector<Spawner>& Spawners() const { return _spawners; }
    const std::vector<Portal>& Portals() const { return _portals; }
    const std::vector<Crossing>& Crossings() const { return _crossings; }

    // The next crossing for a racer `remaining` from the finish: the one whose start is
    // nearest ahead of it (or under it); nullptr when no water is left.
    const Crossing* NextCrossing(float remaining) const;
    // Whether a crossing's far shore lies between two places `nearer` and `farther` from the
    // finish: going from the first to the second leads back over water.
    bool WaterBetween(float nearer, float farther) const;

    // How much nearer the finish a place must be to count as ahead rather than level.
    static constexpr float kAheadTolerance = 3.0f;

private:
    engine::Handle<GameMgr> _for; // a handle: a new level's controller may reuse the address
    std::uint64_t _meshGeneration = 0;
    std::vector<Spawner> _spawners;
    std::vector<Portal> _portals;
    std::vector<Crossing> _crossings;
};
