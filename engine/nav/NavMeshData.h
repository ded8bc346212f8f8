#pragma once
// Inside the navigation module only: the built Detour mesh with its query object, and the
// Recast build that makes it. Game code uses NavigationSystem and NavAgent.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include "engine/base/MathTypes.h"
#include "engine/nav/NavStraightPath.h"
#include "engine/nav/NavigationSystem.h"

namespace engine {

class Scene;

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
    // The last path the system's own queries pulled (NavigationSystem::CalculatePath).
    mutable StraightPathMemo straightPaths;

    NavMeshData() = default;
    ~NavMeshData();
    NavMeshData(const NavMeshData&) = delete;
    NavMeshData& operator=(const NavMeshData&) = delete;

    // A filter that lets through the polygons of the areas in `areaMask`. Made once for each
    // set of polygon flags and kept with the mesh: the reference stays valid while it lives.
    const dtQueryFilter& Filter(std::uint32_t areaMask) const;
    // The area index of a polygon, or -1.
    int AreaOf(dtPolyRef polygon) const;
    // The nearest polygon within the search box around `point`, or 0.
    dtPolyRef Nearest(const Vec3& point, const dtQueryFilter& filter, Vec3& onMesh) const;

private:
    // One answer of Nearest. The mesh does not change once made, so the same point (bit for
    // bit) and filter flags give the same answer: a pilot asks for the same finish each frame.
    struct NearestAnswer {
        Vec3 point{0.0f};
        std::uint16_t include = 0, exclude = 0;
        dtPolyRef ref = 0;
        Vec3 onMesh{0.0f};
        bool known = false;
    };
    mutable std::unordered_map<std::uint16_t, dtQueryFilter> _filters; // by include flags
    // The last masks asked for and their filters: most queries ask for one of two or three.
    struct FilterOfMask {
        std::uint32_t mask = 0;
        const dtQueryFilter* filter = nullptr;
    };
    mutable std::array<FilterOfMask, 4> _recentFilters{};
    mutable std::size_t _nextRecentFilter = 0;
    mutable std::array<NearestAnswer, 2> _nearest{}; // the last two asked
    mutable std::size_t _nearestOlder = 0;
};

// Walkable geometry gathered from the surfaces: triangles in world space, each with its
// surface's area, listed in scene order (which settles overlaps at equal height).
struct NavBuildInput {
    std::vector<Vec3> vertices;
    std::vector<int> indices; // three per triangle
    std::vector<int> areas;   // one per triangle, 0..31
};

// The build input of a scene: its active, enabled surfaces in scene order (depth-first,
// sibling order). Surfaces that cannot be used (area out of range, no mesh, not finite) are
// left out with an error logged naming their object.
struct NavGathered {
    NavBuildInput input;
    int surfaces = 0; // found
    int used = 0;     // in `input`
};
NavGathered GatherNavInput(Scene& scene);

// One Detour tile as dtCreateNavMeshData made it, before a mesh takes it (a live mesh writes
// its links into the tile's bytes), with what the mesh needs beside it. The bytes are what
// a bake stores.
struct NavTile {
    std::vector<unsigned char> bytes;
    std::array<std::uint16_t, 32> flagOfArea{};
    int polygonCount = 0;
};

// Nothing, with `error` set, when nothing walkable came out of the input.
std::optional<NavTile> BuildNavTile(const NavBuildInput& input, const NavBuildSettings& settings, std::string& error,
                                    std::string& warning);
// A mesh and its query on a copy of the tile; nullptr, with `error` set, when Detour refuses it.
std::unique_ptr<NavMeshData> MakeNavMesh(const NavTile& tile, std::string& error);
// BuildNavTile, then MakeNavMesh.
std::unique_ptr<NavMeshData> BuildNavMesh(const NavBuildInput& input, const NavBuildSettings& settings,
                                          std::string& error, std::string& warning);

// The fingerprint a bake keeps of its build input: the same triangles, areas and settings
// (bit for bit) give the same number; any change gives another, with near certainty.
std::uint64_t NavInputFingerprint(const NavBuildInput& input, const NavBuildSettings& settings);

// The bake file of a tile (see NavMeshBake.h), and back.
std::string EncodeNavBake(const NavTile& tile, std::uint64_t fingerprint);
enum class NavBakeRead { Loaded, Stale, Damaged };
// Loaded: `tile` holds the file's tile, every field checked. Stale: a sound header whose
// fingerprint is not `fingerprint`. Damaged: `error` says which check failed.
NavBakeRead DecodeNavBake(const std::string& bytes, std::uint64_t fingerprint, NavTile& tile, std::string& error);

inline Vec3 ToVec3(const float* v) { return Vec3(v[0], v[1], v[2]); }

} // namespace engine
