/*
 * Owns the navigation mesh of the open scene and answers queries on it. A scene being activated
 * goes through Open, which clears the old mesh, gathers the surfaces' triangles and then takes a
 * matching bake or builds anew. CalculatePath snaps both ends to the mesh, finds a corridor of
 * polygons and has the mesh's StraightPathMemo pull it into corners. Each clear raises the
 * generation, which is stamped on paths so that an outdated one can be recognised.
 */
#include "engine/nav/NavigationSystem.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/base/Text.h"
#include "engine/nav/NavAgent.h"
#include "engine/nav/NavMeshBake.h"
#include "engine/nav/NavMeshData.h"
#include "engine/nav/NavSurface.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

// CalculatePath passes the same limit each time, which the memo needs: it reuses an answer only
// for an equal limit.
constexpr int kMaxCorners = 256;

// Active surfaces depth-first in sibling order: the order that settles overlaps.
void CollectSurfaces(GameObject& object, std::vector<const NavSurface*>& out) {
    // An inactive object takes its whole subtree out, while a disabled surface leaves out only
    // itself.
    if (!object.ActiveInHierarchy()) return;
    for (const NavSurface* s : object.GetComponents<NavSurface>())
        if (s->Enabled()) out.push_back(s);
    Transform& t = object.transform();
    for (std::size_t i = 0; i < t.ChildCount(); ++i) CollectSurfaces(t.GetChild(i)->gameObject(), out);
}

} // namespace

NavigationSystem::NavigationSystem(NavBuildSettings settings) : _settings(settings) {}

// Defined here because unique_ptr needs the full NavMeshData to delete it, and the header only
// declares that type.
NavigationSystem::~NavigationSystem() = default;

NavigationSystem* NavigationSystem::Current() {
    World* world = World::Current();
    return world ? world->GetSystem<NavigationSystem>() : nullptr;
}

int NavigationSystem::PolygonCount() const { return _mesh ? _mesh->polygonCount : 0; }

void NavigationSystem::Clear() {
    _mesh.reset();
    // Raised even when there was no mesh, so no two builds share a number and the memo and paths
    // never mistake one mesh for another.
    ++_generation;
    _reportedMissing = false;
}

bool NavigationSystem::Rebuild() {
    World* world = World::Current();
    if (!world) {
        Clear();
        return false;
    }
    return Rebuild(world->ActiveScene());
}

// Keeps three lists in step: vertices, three indices per triangle and one area per triangle. A
// surface that is left out must leave no trace in them, or the areas after it would shift onto the
// wrong triangles.
NavGathered GatherNavInput(Scene& scene) {
    std::vector<const NavSurface*> surfaces;
    for (std::size_t i = 0; i < scene.RootCount(); ++i) CollectSurfaces(*scene.GetRoot(i), surfaces);
    NavGathered out;
    // Counts the surfaces found, including those left out below. Open stays silent only when this
    // is 0; `used` counts the ones that went in.
    out.surfaces = int(surfaces.size());
    NavBuildInput& input = out.input;
    for (const NavSurface* s : surfaces) {
        const std::string& name = s->gameObject().Name();
        if (s->area < 0 || s->area > 31) {
            Log::Error(Cat("NavSurface on \"", name, "\": area ", s->area, " is not in 0..31; surface left out"));
            continue;
        }
        // The sizes before this surface, to cut the lists back to if its vertices turn out
        // unusable.
        const std::size_t before = input.indices.size(), verticesBefore = input.vertices.size();
        if (!s->AppendWorldTriangles(input.vertices, input.indices)) {
            Log::Error(Cat("NavSurface on \"", name, "\": useMesh is set but the object has no mesh; surface left out"));
            continue;
        }
        // Transforms far enough out overflow to infinity even when every field was finite.
        if (!std::all_of(input.vertices.begin() + std::ptrdiff_t(verticesBefore), input.vertices.end(), [](const Vec3& v) {
                return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
            })) {
            Log::Error(Cat("NavSurface on \"", name, "\": its world position is not finite; surface left out"));
            input.vertices.resize(verticesBefore);
            input.indices.resize(before);
            continue;
        }
        // One entry per new triangle: 36 new indices give 12 areas.
        input.areas.insert(input.areas.end(), (input.indices.size() - before) / 3, s->area);
        ++out.used;
    }
    return out;
}

bool NavigationSystem::Rebuild(Scene& scene) { return Open(scene, nullptr); }

bool NavigationSystem::Open(Scene& scene, const AssetReader* assets) {
    // Comes first, so that a failure further down leaves the system without a mesh instead of with
    // the previous scene's.
    Clear();
    _sceneName = scene.Name();
    const auto started = std::chrono::steady_clock::now();
    const NavGathered gathered = GatherNavInput(scene);
    if (gathered.surfaces == 0) return false; // menus and the boot scene do not navigate
    const std::string prefix = Cat("Navigation mesh of scene \"", _sceneName, "\": ");

    // The fingerprint covers the gathered triangles and the settings, so a change in either makes
    // a bake stale. A bake that cannot be used falls through to the build.
    if (assets && _bakesUsed && LoadBake(*assets, NavInputFingerprint(gathered.input, _settings), prefix)) return true;

    std::string error, warning;
    _mesh = BuildNavMesh(gathered.input, _settings, error, warning);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    if (!warning.empty()) Log::Warning(prefix + warning);
    if (!_mesh) {
        Log::Error(Cat(prefix, error, "; agents get no paths"));
        return false;
    }
    // Rounds to one decimal: 12.34 becomes 123 tenths and prints as 12.3.
    Log::Info(Cat(prefix, _mesh->polygonCount, " polygons from ", gathered.used, " surfaces in ",
                  std::round(ms * 10.0) / 10.0, " ms"));
    return true;
}

bool NavigationSystem::LoadBake(const AssetReader& assets, std::uint64_t fingerprint, const std::string& prefix) {
    const std::string file = NavBakeFileOf(_sceneName);
    if (!assets.Exists(file)) return false; // never baked: built as always
    const std::string where = assets.Locate(file).value_or(file);
    std::string error;
    const std::optional<std::string> bytes = assets.ReadText(file, &error);
    NavTile tile;
    // A file that exists but cannot be read counts as damaged, with the reader's message in
    // `error`.
    const NavBakeRead read = bytes ? DecodeNavBake(*bytes, fingerprint, tile, error) : NavBakeRead::Damaged;
    if (read == NavBakeRead::Stale) {
        Log::Warning(Cat(prefix, where, " is out of date with the scene, rebuild with levelbuild; building the mesh now"));
        return false;
    }
    if (read == NavBakeRead::Loaded) _mesh = MakeNavMesh(tile, error);
    // Catches both a failed decode and a decoded tile that gave no mesh. It relies on Open having
    // cleared _mesh before.
    if (!_mesh) {
        Log::Error(Cat(prefix, where, " is damaged: ", error, "; building the mesh now"));
        return false;
    }
    Log::Info(Cat(prefix, _mesh->polygonCount, " polygons, baked"));
    return true;
}

std::optional<NavHit> NavigationSystem::FindNearest(const Vec3& point, std::uint32_t areaMask) const {
    if (!_mesh) return std::nullopt;
    NavHit hit;
    const dtPolyRef ref = _mesh->Nearest(point, _mesh->Filter(areaMask), hit.position);
    // Ref 0 means no allowed polygon was near enough.
    if (!ref) return std::nullopt;
    hit.area = _mesh->AreaOf(ref);
    return hit;
}

bool NavigationSystem::CalculatePath(const Vec3& from, const Vec3& to, std::uint32_t areaMask, NavPath& path) const {
    // Cleared and stamped before the first return, so a failed plan also records its target and
    // the mesh it was tried on, with status Invalid.
    path.Clear();
    path._target = to;
    path._meshGeneration = _generation;
    if (!_mesh) return false;

    // The start may lie on any area (an agent standing on a shortcut that was just closed
    // to it walks off it); the rest of the path keeps to the allowed areas.
    const dtQueryFilter& filter = _mesh->Filter(areaMask);
    Vec3 start, end;
    const dtPolyRef startRef = _mesh->Nearest(from, _mesh->Filter(kAllNavAreas), start);
    const dtPolyRef endRef = _mesh->Nearest(to, filter, end);
    if (!startRef || !endRef) return false;

    dtPolyRef polys[kMaxPathPolys];
    int count = 0;
    const dtStatus status =
        _mesh->query->findPath(startRef, endRef, &start.x, &end.x, &filter, polys, &count, kMaxPathPolys);
    if (dtStatusFailed(status) || count == 0) return false;
    // Detour also succeeds when it cannot reach the goal, and then returns the corridor to the
    // polygon nearest to it. Hence both the last polygon and the partial bit are checked.
    const bool complete = polys[count - 1] == endRef && !(status & DT_PARTIAL_RESULT);
    if (!complete) {
        float closest[3];
        if (dtStatusFailed(_mesh->query->closestPointOnPoly(polys[count - 1], &end.x, closest, nullptr))) return false;
        // The corridor stops short of the goal, so the end moves to the closest point on its last
        // polygon; the corners then end where the path can really go.
        end = ToVec3(closest);
    }

    // The memo lives with the mesh and goes away with it. Its buffers are overwritten by the next
    // Find, so the corners are copied out at once.
    StraightPathMemo& pulled = _mesh->straightPaths;
    if (dtStatusFailed(pulled.Find(*_mesh->query, _generation, &start.x, &end.x, polys, count, kMaxCorners)))
        return false;
    const float* corners = pulled.Corners();
    for (int i = 0; i < pulled.Count(); ++i) path.corners.push_back(ToVec3(&corners[3 * i]));
    path._polys.assign(polys, polys + count);
    path._end = end;
    // Set last: each failure above leaves the path Invalid and without corners.
    path.status = complete ? NavPathStatus::Complete : NavPathStatus::Partial;
    return complete;
}

void NavigationSystem::OnNavigation(World& world, float deltaTime) {
    const Scene* open = &world.ActiveScene();
    const auto& agents = NavAgent::Running();
    for (std::size_t i = 0; i < agents.size(); ++i)
        if (agents[i]->gameObject().GetScene() == open) agents[i]->Step(*this, deltaTime);
}

void NavigationSystem::OnSceneActivating(World& world, Scene& scene) { Open(scene, &world.Assets()); }

void NavigationSystem::OnSceneUnloading(World&, Scene&) { Clear(); }

void NavigationSystem::ReportMissingMesh(const NavAgent& agent) const {
    if (_reportedMissing) return;
    // Clear resets this, so the next scene can report again.
    _reportedMissing = true;
    Log::Error(Cat("Navigation: scene \"", _sceneName, "\" has no navigation mesh; the agent of \"",
                   agent.gameObject().Name(), "\" gets no path"));
}

float NavPath::Length() const {
    float length = 0.0f;
    // Starts at 1, so an empty path or a single corner has length 0. Corners (0,0,0), (3,0,4) and
    // (3,0,6) give 5 + 2 = 7.
    for (std::size_t i = 1; i < corners.size(); ++i) length += glm::distance(corners[i - 1], corners[i]);
    return length;
}

void NavPath::Clear() {
    corners.clear();
    status = NavPathStatus::Invalid;
    _polys.clear();
    // The system's generation starts at 1 and only rises, so a cleared path matches no mesh.
    _meshGeneration = 0;
    _target = _end = Vec3(0.0f);
}

} // namespace engine
