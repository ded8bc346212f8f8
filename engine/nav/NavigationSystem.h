#pragma once
// The navigation mesh of the open scene and the frame step of its agents.
//
// The mesh is built from every active NavSurface of a scene when the scene activates, with
// Recast, into one Detour mesh (levels are small: a few hundred units across), unless the
// scene's assets hold a bake of the same surfaces (NavMeshBake.h): that one is loaded
// instead. A bake that no longer matches the surfaces logs a warning, a damaged one an
// error; either way the mesh is then built. Queries and agents use Detour on it. A scene
// without surfaces gets no mesh; that is only an error when an agent asks for a path there
// (logged once per scene). A build that finds surfaces but no walkable polygon, or fails,
// logs an error and leaves agents pathless.
//
// Each polygon keeps its surface's area index; an area mask (bit 1 << area) selects the
// areas a query or an agent may use. Detour filters on 16 polygon flag bits, so each build
// gives every area present in it its own flag bit; a scene with more than 16 distinct
// areas shares the last bit among the rest (logged as a warning), which makes those areas
// open and close together.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/base/MathTypes.h"
#include "engine/nav/NavPath.h"
#include "engine/scene/WorldSystem.h"

namespace engine {

class AssetReader;
class NavAgent;
struct NavMeshData;

struct NavBuildSettings {
    // Voxel size. 0.2 makes a 1-unit lane 5 cells wide and builds a 300 x 60 level in
    // about a tenth of a second; halving it makes the build four times slower.
    float cellSize = 0.2f;
    float cellHeight = 0.1f;
    // Clear height a racer needs above the ground.
    float agentHeight = 2.0f;
    // Margin the mesh keeps from its open edges (rounded up to whole cells). Racers are
    // about 0.5 in radius, but the lanes over water they follow are only 1 unit wide, which
    // a 0.5 margin would close entirely; one cell leaves the middle 0.6 of a lane. Paths
    // pass island corners this close; bodies are kept apart by physics.
    float agentRadius = 0.2f;
    // Highest step between surfaces an agent walks over, and the steepest walkable slope.
    float maxClimb = 0.4f;
    float maxSlope = 45.0f; // degrees
};

// A point on the mesh and the area of its polygon.
struct NavHit {
    Vec3 position{0.0f};
    int area = -1;
};

class NavigationSystem : public WorldSystem {
public:
    // Points farther than this from the mesh (sideways, up or down) count as off it.
    static constexpr float kSearchHorizontal = 2.0f;
    static constexpr float kSearchVertical = 4.0f;

    explicit NavigationSystem(NavBuildSettings settings = {});
    ~NavigationSystem() override;
    NavigationSystem(const NavigationSystem&) = delete;
    NavigationSystem& operator=(const NavigationSystem&) = delete;

    // The system added to the current world, or nullptr.
    static NavigationSystem* Current();

    const NavBuildSettings& Settings() const { return _settings; }
    // Used by the next build.
    void SetSettings(const NavBuildSettings& settings) { _settings = settings; }

    // Builds the mesh of `scene` now, replacing the current one (agents re-plan on their
    // next step). False, with an error logged, when nothing walkable came out of it; the
    // system is then without a mesh. Without an argument: the current world's open scene.
    bool Rebuild(Scene& scene);
    bool Rebuild();
    // As Rebuild, but first tries the scene's bake among `assets` (nullptr: none).
    bool Open(Scene& scene, const AssetReader* assets);
    // False: scenes opening always build their mesh (the bench compares both ways).
    void SetBakesUsed(bool used) { _bakesUsed = used; }
    void Clear();

    bool HasMesh() const { return _mesh != nullptr; }
    int PolygonCount() const;
    // Changes with every build and clear; paths and agents planned on an older mesh know.
    std::uint64_t MeshGeneration() const { return _generation; }

    // The nearest point on the mesh among the allowed areas, or nothing off the mesh.
    std::optional<NavHit> FindNearest(const Vec3& point, std::uint32_t areaMask = kAllNavAreas) const;
    // Plans over the allowed areas. True only for a path that reaches `to`; otherwise
    // `path` holds a Partial path toward the nearest reachable point, or is Invalid (no
    // mesh, or `from` or `to` off the mesh).
    bool CalculatePath(const Vec3& from, const Vec3& to, std::uint32_t areaMask, NavPath& path) const;

    // --- WorldSystem ---
    void OnNavigation(World& world, float deltaTime) override;
    void OnSceneActivating(World& world, Scene& scene) override;
    void OnSceneUnloading(World& world, Scene& scene) override;

private:
    friend class NavAgent;

    const NavMeshData* Mesh() const { return _mesh.get(); }
    // Loads the scene's bake into _mesh when it is there and matches; logs why not otherwise.
    bool LoadBake(const AssetReader& assets, std::uint64_t fingerprint, const std::string& prefix);
    // Logs, once per scene, that an agent wanted a path where there is no mesh.
    void ReportMissingMesh(const NavAgent& agent) const;

    NavBuildSettings _settings;
    std::unique_ptr<NavMeshData> _mesh;
    std::uint64_t _generation = 1;
    std::string _sceneName;
    mutable bool _reportedMissing = false;
    bool _bakesUsed = true;
};

} // namespace engine
