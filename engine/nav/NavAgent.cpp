#include "engine/nav/NavAgent.h"

#include <DetourCommon.h>
#include <DetourPathCorridor.h>

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/Text.h"
#include "engine/nav/NavMeshData.h"
#include "engine/scene/GameObject.h"

namespace engine {
namespace {

// Corners looked at per step: enough to walk past a corner or two in one long frame.
constexpr int kStepCorners = 4;
constexpr int kAllCorners = 256;
// A move by code up to this far is followed along the mesh; a longer one re-plans.
constexpr float kFollowShift = 0.5f;
// Below this the object has not really moved (physics settling its height, rounding).
constexpr float kNoShift = 1e-3f;

std::vector<NavAgent*>& RunningAgents() {
    static std::vector<NavAgent*> agents;
    return agents;
}

float Flat(const Vec3& a, const Vec3& b) { return std::hypot(b.x - a.x, b.z - a.z); }

} // namespace

// The agent's hold on the mesh: its polygon corridor from where it stands to the end of
// its path, and what it last wrote to its object (to notice moves made by code).
struct NavAgent::Track {
    dtPathCorridor corridor;
    bool hasPath = false;
    std::uint64_t generation = 0; // of the mesh the corridor lives on
    std::uint32_t plannedMask = kAllNavAreas;
    std::uint64_t version = 0; // the object's transform version after our last write
    Vec3 written{0.0f};
    StraightPathMemo pulled; // the last corners found, most of which the next step finds again

    Track() { corridor.init(kMaxPathPolys); }

    // The corridor's next corners, as dtPathCorridor::findCorners gives them: the string-pulled
    // path from the position, less the corners within 0.01 of it (not an off-mesh link's) at
    // its front and anything after an off-mesh link.
    int FindCorners(const NavMeshData& mesh, std::uint64_t meshGeneration, float* verts, unsigned char* flags,
                    dtPolyRef* polys, int maxCorners) {
        pulled.Find(*mesh.query, meshGeneration, corridor.getPos(), corridor.getTarget(), corridor.getPath(),
                    corridor.getPathCount(), maxCorners);
        const int count = pulled.Count();
        const float* pos = corridor.getPos();
        int first = 0;
        while (first < count && !(pulled.Flags()[first] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) &&
               dtVdist2DSqr(&pulled.Corners()[3 * first], pos) <= dtSqr(0.01f))
            ++first;
        int n = 0;
        for (int i = first; i < count; ++i) {
            std::copy(&pulled.Corners()[3 * i], &pulled.Corners()[3 * i + 3], &verts[3 * n]);
            flags[n] = pulled.Flags()[i];
            polys[n] = pulled.Polys()[i];
            ++n;
            if (flags[n - 1] & DT_STRAIGHTPATH_OFFMESH_CONNECTION) break;
        }
        return n;
    }
};

NavAgent::NavAgent() : _track(std::make_unique<Track>()) {}

NavAgent::~NavAgent() { std::erase(RunningAgents(), this); }

const std::vector<NavAgent*>& NavAgent::Running() { return RunningAgents(); }

void NavAgent::OnEnable() { RunningAgents().push_back(this); }

void NavAgent::OnDisable() { std::erase(RunningAgents(), this); }

bool NavAgent::HasPath() const { return _track->hasPath; }

void NavAgent::ResetPath() { _track->hasPath = false; }

void NavAgent::EndPath() { _track->hasPath = false; }

void NavAgent::NoteWrittenPose() {
    _track->version = transform().Version();
    _track->written = transform().Position();
}

bool NavAgent::SetDestination(const Vec3& target) {
    _destination = target;
    _hasDestination = true;
    if (!IsActiveAndEnabled()) {
        Log::Warning(Cat("NavAgent of \"", gameObject().Name(), "\" is disabled: destination kept, no path planned"));
        return false;
    }
    NavigationSystem* system = NavigationSystem::Current();
    if (!system) {
        Log::Error(Cat("NavAgent of \"", gameObject().Name(), "\": no navigation system in this world"));
        _track->hasPath = false;
        return false;
    }
    return Plan(*system);
}

bool NavAgent::Plan(NavigationSystem& system) {
    _track->hasPath = false;
    if (!system.Mesh()) {
        system.ReportMissingMesh(*this);
        return false;
    }
    NavPath path;
    system.CalculatePath(transform().Position(), _destination, areaMask, path);
    return path.status != NavPathStatus::Invalid && Follow(system, path);
}

bool NavAgent::Follow(NavigationSystem& system, const NavPath& path) {
    const NavMeshData* mesh = system.Mesh();
    Vec3 here;
    const dtPolyRef at = mesh->Nearest(transform().Position(), mesh->Filter(kAllNavAreas), here);
    if (!at) return false;
    const auto found = std::find(path._polys.begin(), path._polys.end(), std::uint64_t(at));
    if (found == path._polys.end()) return false;

    std::vector<dtPolyRef> polys(found, path._polys.end());
    Track& t = *_track;
    t.corridor.reset(at, &here.x);
    t.corridor.setCorridor(&path._end.x, polys.data(), int(polys.size()));
    t.hasPath = true;
    t.generation = system.MeshGeneration();
    t.plannedMask = areaMask;
    NoteWrittenPose();
    return true;
}

bool NavAgent::CalculatePath(const Vec3& target, NavPath& path) const {
    const NavigationSystem* system = NavigationSystem::Current();
    if (!system) {
        path.Clear();
        return false;
    }
    return system->CalculatePath(transform().Position(), target, areaMask, path);
}

bool NavAgent::SetPath(const NavPath& path) {
    NavigationSystem* system = NavigationSystem::Current();
    if (!system || !system->Mesh() || path.status == NavPathStatus::Invalid || path._polys.empty() ||
        path._meshGeneration != system->MeshGeneration())
        return false;
    if (!IsActiveAndEnabled()) {
        Log::Warning(Cat("NavAgent of \"", gameObject().Name(), "\" is disabled: path refused"));
        return false;
    }
    _destination = path._target;
    _hasDestination = true;
    // Off the path's corridor (moved since it was planned): plan afresh to the same target.
    return Follow(*system, path) || Plan(*system);
}

float NavAgent::RemainingDistance() const {
    const NavigationSystem* system = NavigationSystem::Current();
    const Track& t = *_track;
    if (!t.hasPath || !system || !system->Mesh() || t.generation != system->MeshGeneration()) return 0.0f;
    const NavMeshData* mesh = system->Mesh();
    const dtQueryFilter& filter = mesh->Filter(areaMask);
    float corners[kAllCorners * 3];
    unsigned char flags[kAllCorners];
    dtPolyRef polys[kAllCorners];
    const int n = _track->corridor.findCorners(corners, flags, polys, kAllCorners, mesh->query, &filter);
    float distance = 0.0f;
    Vec3 from = ToVec3(t.corridor.getPos());
    for (int i = 0; i < n; ++i) {
        const Vec3 corner = ToVec3(&corners[3 * i]);
        distance += Flat(from, corner);
        from = corner;
    }
    return distance;
}

void NavAgent::Step(NavigationSystem& system, float deltaTime) {
    Track& t = *_track;
    if (_stopped || !t.hasPath) return;
    if (t.generation != system.MeshGeneration() && !(_hasDestination && Plan(system))) {
        t.hasPath = false;
        return;
    }
    const NavMeshData* mesh = system.Mesh();
    const dtQueryFilter& filter = mesh->Filter(areaMask);

    // Moved by code since our last write: follow a small shift, re-plan after a jump.
    if (transform().Version() != t.version) {
        const Vec3 now = transform().Position();
        const float shift = Flat(now, t.written);
        if (shift > kFollowShift) {
            if (!Plan(system)) return;
        } else if (shift > kNoShift) {
            const float target[3] = {now.x, t.corridor.getPos()[1], now.z};
            t.corridor.movePosition(target, mesh->query, &filter);
        }
        t.version = transform().Version();
        t.written = now;
    }

    // A narrower mask may close polygons the corridor still crosses (the one underfoot may
    // stay closed: the agent walks off it).
    if (areaMask != t.plannedMask) {
        const dtPolyRef* polys = t.corridor.getPath();
        bool open = true;
        for (int i = 1; i < t.corridor.getPathCount() && open; ++i) open = mesh->query->isValidPolyRef(polys[i], &filter);
        if (!open && !Plan(system)) return;
        t.plannedMask = areaMask;
    }

    float cornerVerts[kStepCorners * 3];
    unsigned char cornerFlags[kStepCorners];
    dtPolyRef cornerPolys[kStepCorners];
    const int n = t.FindCorners(*mesh, system.MeshGeneration(), cornerVerts, cornerFlags, cornerPolys, kStepCorners);
    if (n == 0) {
        EndPath();
        return;
    }
    const Vec3 here = ToVec3(t.corridor.getPos());
    const bool endInView = (cornerFlags[n - 1] & DT_STRAIGHTPATH_END) != 0;
    float toLast = 0.0f;
    for (int i = 0; i < n; ++i) toLast += Flat(i == 0 ? here : ToVec3(&cornerVerts[3 * (i - 1)]), ToVec3(&cornerVerts[3 * i]));
    if (endInView && toLast <= stoppingDistance + 1e-4f) {
        EndPath();
        return;
    }

    float travel = std::max(0.0f, speed) * deltaTime;
    if (endInView) travel = std::min(travel, toLast - stoppingDistance);
    const Vec3 heading = ToVec3(cornerVerts) - here;
    if (travel > 0.0f) {
        // Along the corners, so a long frame does not cut a corner.
        Vec3 at = here;
        float left = travel;
        for (int i = 0; i < n && left > 0.0f; ++i) {
            const Vec3 corner = ToVec3(&cornerVerts[3 * i]);
            const float segment = Flat(at, corner);
            if (segment <= left) {
                at = corner;
                left -= segment;
            } else {
                at += (corner - at) * (left / segment);
                left = 0.0f;
            }
        }
        t.corridor.movePosition(&at.x, mesh->query, &filter);
        const Vec3 moved = ToVec3(t.corridor.getPos());
        Vec3 position = transform().Position();
        position.x = moved.x;
        position.z = moved.z;
        transform().SetPosition(position);
        const Vec3 step = moved - here;
        TurnToward(Flat(here, moved) > 1e-5f ? step : heading, deltaTime);
    } else {
        TurnToward(heading, deltaTime);
    }
    NoteWrittenPose();
    if (endInView && toLast - travel <= stoppingDistance + 1e-4f) EndPath();
}

void NavAgent::TurnToward(const Vec3& direction, float deltaTime) {
    if (std::hypot(direction.x, direction.z) < 1e-6f) return;
    const Vec3 forward = transform().Forward();
    if (std::hypot(forward.x, forward.z) < 1e-6f) return; // facing straight up or down
    // Yaw measured from +z toward +x, as positive yaw turns.
    const float want = glm::degrees(std::atan2(direction.x, direction.z));
    const float have = glm::degrees(std::atan2(forward.x, forward.z));
    const float maxTurn = std::max(0.0f, angularSpeed) * deltaTime;
    const float turn = std::clamp(std::remainder(want - have, 360.0f), -maxTurn, maxTurn);
    if (std::abs(turn) < 1e-6f) return;
    transform().SetRotation(glm::angleAxis(glm::radians(turn), Vec3(0, 1, 0)) * transform().Rotation());
}

} // namespace engine
