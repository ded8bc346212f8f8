#pragma once
// Inside the navigation module only: the built Detour mesh with its query object, and the
// Recast build that makes it. Game code uses NavigationSystem and NavAgent.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include "engine/base/MathTypes.h"
#include "engine/nav/NavigationSystem.h"

namespace engine {

static_assert(sizeof(dtPolyRef) <= sizeof(std::uint64_t), "NavPath keeps polygon references in 64 bits");

// Longest polygon corridor a path may have; a level crossing takes a few hundred at most.
inline constexpr int kMaxPathPolys = 1024;

struct NavMeshData {
    dtNavMesh* mesh = nullptr;
    // Detour's queries keep search state, hence non-const; all use is on the main thread.
    dtNavMeshQuery* query = nullptr;
    // Polygon flag bit of each area present in the mesh (0: the area is absent).
    std::array<std::uint16_t, 32> flagOfArea{};
    int polygonCount = 0;

    NavMeshData() = default;
    ~NavMeshData();
    NavMeshData(const NavMeshData&) = delete;
    NavMeshData& operator=(const NavMeshData&) = delete;

    // A filter that lets through the polygons of the areas in `areaMask`.
    dtQueryFilter Filter(std::uint32_t areaMask) const;
    // The area index of a polygon, or -1.
    int AreaOf(dtPolyRef polygon) const;
    // The nearest polygon within the search box around `point`, or 0.
    dtPolyRef Nearest(const Vec3& point, const dtQueryFilter& filter, Vec3& onMesh) const;
};

// Walkable geometry gathered from the surfaces: triangles in world space, each with its
// surface's area, listed in scene order (which settles overlaps at equal height).
struct NavBuildInput {
    std::vector<Vec3> vertices;
    std::vector<int> indices; // three per triangle
    std::vector<int> areas;   // one per triangle, 0..31
};

// Nullptr, with `error` set, when nothing walkable came out of the input.
std::unique_ptr<NavMeshData> BuildNavMesh(const NavBuildInput& input, const NavBuildSettings& settings,
                                          std::string& error, std::string& warning);

inline Vec3 ToVec3(const float* v) { return Vec3(v[0], v[1], v[2]); }

} // namespace engine
