#pragma once
// Walks its object along paths on the navigation mesh.
//
// Each navigation step (after the frame's updates and timed sequences) a running agent
// that is not stopped and has a path moves its object in the horizontal plane toward the
// next corner of the string-pulled path, at `speed` (no acceleration: the speed applies at
// once, so a racer's speed is whatever its code last set), and turns the object's forward
// (+z) toward the direction of travel at no more than `angularSpeed` degrees per second.
// It never writes the object's height, which belongs to physics. Within
// `stoppingDistance` of the end of its path the path ends (HasPath() turns false).
//
// Code may move the object directly (a teleport, a run of its own while the agent is
// stopped). The agent notices on its next step: a small shift (up to 0.5) is followed
// along the mesh, and as the agent keeps to the mesh a shove over its edge is undone by
// the next move; a larger one makes it re-anchor at the new position and plan to its
// destination again.
// Otherwise it plans only when asked to, when the mesh was rebuilt, or when a change of
// `areaMask` closes an area its path still crosses.
//
// A disabled agent does nothing; its fields stay readable and writable (a racer that moves
// itself keeps its speed here). Stopping keeps the path; resuming continues on it.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/nav/NavPath.h"
#include "engine/scene/Component.h"

namespace engine {

class NavigationSystem;

class NavAgent : public Component {
public:
    float speed = 3.5f;          // units per second
    float angularSpeed = 120.0f; // degrees per second
    float stoppingDistance = 0.0f;
    std::uint32_t areaMask = kAllNavAreas; // bit (1 << area) allows an area

    NavAgent();
    ~NavAgent() override;

    // Plans from where the object stands to `target` and follows the path, keeping the
    // target as the destination. True when a path was found, also one that ends short of an
    // unreachable target; false (no path) when there is no mesh or the object or the target
    // is off it.
    bool SetDestination(const Vec3& target);
    const Vec3& Destination() const { return _destination; }

    bool IsStopped() const { return _stopped; }
    void SetStopped(bool stopped) { _stopped = stopped; }

    // Drops the path; the destination stays as it was.
    void ResetPath();
    bool HasPath() const;

    // A path from the object's position with this agent's area mask (see
    // NavigationSystem::CalculatePath); the agent itself does not change.
    bool CalculatePath(const Vec3& target, NavPath& path) const;
    // Follows `path` (Complete or Partial) from where the object stands, the path's target
    // becoming the destination. Refused (false, nothing changed) for an Invalid path, one
    // planned on an older mesh, or on a disabled agent. When the object has left the path's
    // corridor since it was planned, the agent plans afresh to the same target instead.
    bool SetPath(const NavPath& path);

    // Distance along the path to its end; 0 without a path.
    float RemainingDistance() const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class NavigationSystem;
    struct Track;

    // The agents of every scene that are running, in the order they started running.
    static const std::vector<NavAgent*>& Running();
    void Step(NavigationSystem& system, float deltaTime);
    // Anchors at the object's position and plans to the destination.
    bool Plan(NavigationSystem& system);
    bool Follow(NavigationSystem& system, const NavPath& path);
    void EndPath();
    void TurnToward(const Vec3& direction, float deltaTime);
    void NoteWrittenPose();

    std::unique_ptr<Track> _track;
    Vec3 _destination{0.0f};
    bool _hasDestination = false;
    bool _stopped = false;
};

} // namespace engine
