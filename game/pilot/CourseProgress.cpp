/*
 * Turns places on the course into road distances to the goal and answers questions about water
 * from them. Build takes the measurements in one pass and stamps them with the race controller and
 * the mesh generation; IsFor compares that stamp, so a caller can tell when to build again.
 * NextCrossing and WaterBetween then work on the stored numbers alone and plan no path.
 */
#include "game/pilot/CourseProgress.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine/nav/NavSurface.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/scene/Scene.h"
#include "game/level/BrickMaker.h"
#include "game/race/GameMgr.h"
#include "game/racers/LevelProps.h"
#include "game/racers/RobotNavState.h"

using engine::Vec3;

float CourseProgress::Remaining(const engine::NavigationSystem& nav, const Vec3& from, const Vec3& goal) {
    engine::NavPath path;
    if (!nav.CalculatePath(from, goal, engine::NavAreaBit(RoleNavArea::AREA_ROAD), path)) return kUnreachable;
    return path.Length();
}

// Adds a tenth, rounds up and adds two: 12 units become 13.2, then 14, then 16 bricks. A negative
// length counts as zero and gives 2.
int CourseProgress::BricksToCross(float length) { return int(std::ceil(std::max(length, 0.0f) * 1.1f)) + 2; }

void CourseProgress::Build(const engine::NavigationSystem& nav, engine::Scene& scene, const GameMgr& mgr,
                           const Vec3& goal) {
    _for = const_cast<GameMgr*>(&mgr);
    _meshGeneration = nav.MeshGeneration();
    _spawners.clear();
    _portals.clear();
    _crossings.clear();
    for (const auto& handle : mgr.brickMakers)
        if (BrickMaker* maker = handle.Get())
            _spawners.push_back({maker, Remaining(nav, maker->transform().Position(), goal)});
    for (PortalDoor* door : scene.FindObjectsOfType<PortalDoor>()) {
        Portal portal{door, Remaining(nav, door->transform().Position(), goal), kUnreachable};
        if (engine::GameObject* exit = door->exit.Get()) portal.exitRemaining = Remaining(nav, exit->transform().Position(), goal);
        _portals.push_back(portal);
    }
    // Each lane runs across its water along its local z; its ends sit just inside the shores.
    for (engine::NavSurface* surface : scene.FindObjectsOfType<engine::NavSurface>()) {
        if (!std::string_view(surface->gameObject().Name()).starts_with("Lane")) continue;
        const engine::Transform& t = surface->transform();
        // Half a unit comes off each end: a lane 10 long is measured 4.5 either side of its
        // centre, and one of a unit or less has both ends at the centre.
        const float half = std::max(surface->size.z * 0.5f - 0.5f, 0.0f);
        const Vec3 a = t.TransformPoint(surface->center + Vec3(0, 0, half));
        const Vec3 b = t.TransformPoint(surface->center - Vec3(0, 0, half));
        const float ra = Remaining(nav, a, goal), rb = Remaining(nav, b, goal);
        if (ra >= kUnreachable && rb >= kUnreachable) continue;
        // A lane with one unreachable end is kept with kUnreachable as its start, so NextCrossing
        // passes over it for a racer at an ordinary distance.
        _crossings.push_back({std::max(ra, rb), std::min(ra, rb), surface->size.z});
    }
}

bool CourseProgress::IsFor(const GameMgr* mgr, std::uint64_t meshGeneration) const {
    return mgr && _for.Get() == mgr && _meshGeneration == meshGeneration;
}

// For a racer at 50, a crossing from 52 to 40 wins over one from 30 to 20: 52 is within the
// tolerance and is the larger start. The result points into _crossings, so it must not be kept
// across a Build.
const CourseProgress::Crossing* CourseProgress::NextCrossing(float remaining) const {
    const Crossing* next = nullptr;
    for (const Crossing& c : _crossings)
        if (c.endRemaining < remaining && c.startRemaining <= remaining + kAheadTolerance &&
            (!next || c.startRemaining > next->startRemaining))
            next = &c;
    return next;
}

bool CourseProgress::WaterBetween(float nearer, float farther) const {
    for (const Crossing& c : _crossings)
        if (c.startRemaining > nearer + kAheadTolerance && c.startRemaining <= farther + kAheadTolerance) return true;
    return false;
}
