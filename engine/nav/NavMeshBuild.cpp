// The Recast build of a solo navigation mesh from the surfaces' triangles.
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "engine/base/Text.h"
#include "engine/nav/NavMeshData.h"

namespace engine {
namespace {

// Recast reserves area 0 for "not walkable", so our area a is Recast area a + 1.
unsigned char RecastArea(int area) { return static_cast<unsigned char>(area + 1); }

// Detour's own limit is six vertices a polygon, and dtCreateNavMeshData refuses more. The value
// reaches it through polys->nvp.
constexpr int kVertsPerPoly = 6;
// Size of the node pool a query searches with. When a path search runs out of nodes, Detour ends
// it with the best partial path found so far.
constexpr int kMaxQueryNodes = 4096;

// The largest grid one build takes: Recast keeps cell coordinates in 16 bits, span heights
// in 13 bits and a pointer a cell in memory (so about 128 MB at most here).
constexpr double kMaxGridSide = 32768;
// 16,777,216 cells, for example 4096 x 4096. With 0.25 m cells that is about 1024 m x 1024 m.
constexpr double kMaxGridCells = double(1 << 24);
constexpr double kMaxGridHeight = RC_SPAN_MAX_HEIGHT;

// Empty when the grid around the vertices (a cell of air around, the agent's height above)
// fits the limits above; otherwise why not. Worked out in double, as a far-off vertex
// makes the float sizes overflow.
std::string GridProblem(const std::vector<Vec3>& vertices, const NavBuildSettings& s) {
    // Reads the first vertex unasked, so the list must not be empty; BuildNavTile turns away input
    // without triangles before calling.
    double lo[3] = {vertices[0].x, vertices[0].y, vertices[0].z}, hi[3] = {lo[0], lo[1], lo[2]};
    for (const Vec3& v : vertices)
        for (int i = 0; i < 3; ++i) {
            lo[i] = std::min(lo[i], double(v[i]));
            hi[i] = std::max(hi[i], double(v[i]));
        }
    const double cs = s.cellSize, ch = s.cellHeight;
    // The 3 is a cell of air on both sides and one for rounding: 10 m of surface at 0.25 m cells
    // counts as 43, while rcCalcGridSize makes 42. In the height, the 2 is the cell below the
    // lowest point and one for rounding.
    const double width = (hi[0] - lo[0]) / cs + 3, depth = (hi[2] - lo[2]) / cs + 3;
    const double height = (hi[1] - lo[1] + s.agentHeight) / ch + 2;
    // Written as "fits" rather than "too big" so that infinity and NaN fail it: a cell size of
    // zero ends in the message below instead of reaching Recast.
    if (width <= kMaxGridSide && depth <= kMaxGridSide && width * depth <= kMaxGridCells && height <= kMaxGridHeight)
        return {};
    return Cat("the surfaces span ", hi[0] - lo[0], " x ", hi[2] - lo[2], " m and ", hi[1] - lo[1],
               " m in height, more than one build holds (at most ", kMaxGridSide * cs, " m a side, ",
               kMaxGridCells * cs * cs, " m2 and ", kMaxGridHeight * ch, " m in height at these cell sizes)");
}

// Collects Recast's error messages for our log line.
class BuildContext : public rcContext {
public:
    // The base constructor turns on both logging and timers; the logging has to stay on for doLog
    // to be called.
    BuildContext() : rcContext(true) { enableTimer(false); }
    std::string errors;

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        // Progress and warning messages are dropped, so `errors` stays empty until a step reports
        // a real failure.
        if (category != RC_LOG_ERROR) return;
        if (!errors.empty()) errors += "; ";
        // A negative length cast to size_t would become a huge count, hence the clamp.
        errors.append(msg, std::size_t(std::max(len, 0)));
    }
};

// Recast objects come from Recast's own allocator and must go back through its matching free
// function, not delete. Held in unique_ptr with these deleters, they are released on every early
// return of the build.
struct HeightfieldFree {
    void operator()(rcHeightfield* p) const { rcFreeHeightField(p); }
};
struct CompactFree {
    void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); }
};
struct ContoursFree {
    void operator()(rcContourSet* p) const { rcFreeContourSet(p); }
};
struct PolyMeshFree {
    void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); }
};
struct DetailFree {
    void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); }
};

// Compares the slope without dividing by the length: n.y / len is the cosine of the angle to the
// vertical, so a 30 degree slope (0.866) passes a 45 degree limit (0.707). Winding matters: a
// triangle whose normal points down has a negative n.y and fails for limits under 90 degrees. One
// with no area has length 0 and fails too.
bool IsWalkable(const Vec3& a, const Vec3& b, const Vec3& c, float cosMaxSlope) {
    const Vec3 n = glm::cross(b - a, c - a);
    const float len = glm::length(n);
    return len > 0.0f && n.y >= cosMaxSlope * len;
}

// Gives each walkable span under a surface's walkable triangle that triangle's area, in
// scene order. A span takes the area of the highest triangle over it; one within 1 mm of
// the height that set the span's area counts as level and, coming later, wins. Spans are
// matched to triangles of about their height, so a surface passing over or under another
// leaves it alone.
void PaintAreas(rcCompactHeightfield& chf, const NavBuildInput& input, const std::vector<unsigned char>& walkable,
                float climb) {
    constexpr float kLevel = 0.001f;
    // Minus infinity lets the first matching triangle paint a span whatever its height, replacing
    // the area that rasterising left there.
    std::vector<float> paintedAt(std::size_t(chf.spanCount), -std::numeric_limits<float>::infinity());
    const float cs = chf.cs, ch = chf.ch;
    const std::size_t triangles = input.indices.size() / 3;
    for (std::size_t t = 0; t < triangles; ++t) {
        if (!walkable[t]) continue;
        const Vec3& a = input.vertices[std::size_t(input.indices[3 * t])];
        const Vec3& b = input.vertices[std::size_t(input.indices[3 * t + 1])];
        const Vec3& c = input.vertices[std::size_t(input.indices[3 * t + 2])];
        const float det = (b.z - c.z) * (a.x - c.x) + (c.x - b.x) * (a.z - c.z);
        // `det` is twice the signed area of the triangle seen from above, and the weights below
        // divide by it. Near zero the triangle is on edge or a sliver and covers no ground worth
        // painting.
        if (std::abs(det) < 1e-12f) continue;
        const unsigned char area = RecastArea(input.areas[t]);
        // Cells under the triangle's bounding box, clamped to the grid. With bmin at -0.25 and
        // 0.25 m cells, a triangle from x = 0 to 1 gives cells 1 to 5; the centre of cell 5 is at
        // 1.125, so the edge test below drops it.
        const int x0 = std::max(0, int(std::floor((std::min({a.x, b.x, c.x}) - chf.bmin[0]) / cs)));
        const int x1 = std::min(chf.width - 1, int(std::floor((std::max({a.x, b.x, c.x}) - chf.bmin[0]) / cs)));
        const int z0 = std::max(0, int(std::floor((std::min({a.z, b.z, c.z}) - chf.bmin[2]) / cs)));
        const int z1 = std::min(chf.height - 1, int(std::floor((std::max({a.z, b.z, c.z}) - chf.bmin[2]) / cs)));
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x) {
                const float px = chf.bmin[0] + (float(x) + 0.5f) * cs;
                const float pz = chf.bmin[2] + (float(z) + 0.5f) * cs;
                // Barycentric weights of the cell centre in the xz plane: l1 is 1 at a and 0 along
                // the edge bc, and so on. Dividing by the signed `det` makes them positive inside
                // for either winding, and the same weights give the height at the centre.
                const float l1 = ((b.z - c.z) * (px - c.x) + (c.x - b.x) * (pz - c.z)) / det;
                const float l2 = ((c.z - a.z) * (px - c.x) + (a.x - c.x) * (pz - c.z)) / det;
                const float l3 = 1.0f - l1 - l2;
                // Inclusive edges: cell centres on the seam of two triangles of a face get painted.
                constexpr float kEdge = -1e-5f;
                if (l1 < kEdge || l2 < kEdge || l3 < kEdge) continue;
                const float height = l1 * a.y + l2 * b.y + l3 * c.y;
                const rcCompactCell& cell = chf.cells[x + z * chf.width];
                for (unsigned i = cell.index, end = cell.index + cell.count; i < end; ++i) {
                    // Spans closed by the slope test, the head-room filter or the edge margin stay
                    // closed; painting them would undo the erosion done just before.
                    if (chf.areas[i] == RC_NULL_AREA) continue;
                    // A span's floor lies at most a cell above its surface, or up to a climb
                    // higher where a surface on top of it merged with it.
                    const float floor = chf.bmin[1] + float(chf.spans[i].y) * ch;
                    // With a cell height of 0.2 and a climb of 0.4, a triangle at height 1.0 takes
                    // floors from 0.8 to 1.6.
                    if (floor < height - ch || floor > height + climb + ch) continue;
                    // If 1.0 painted the span, a later triangle at 0.9995 still wins, and one at
                    // 0.998 does not.
                    if (height < paintedAt[i] - kLevel) continue;
                    chf.areas[i] = area;
                    paintedAt[i] = height;
                }
            }
    }
}

} // namespace

// The query points into the mesh, so it goes first. Either may be null when MakeNavMesh gives up
// half way; Detour's free functions accept that. The mesh frees its tile bytes itself.
NavMeshData::~NavMeshData() {
    dtFreeNavMeshQuery(query);
    dtFreeNavMesh(mesh);
}

// Looks in the small list of recent masks first, then turns the mask into polygon flags and finds
// or makes the filter for those. Masks that differ just in absent areas share a filter: with areas
// 0 and 3 present (flags 1 and 2), masks 0x8 and 0x18 both give include flags 2. A mask with no
// present area gives 0, which lets no polygon through.
const dtQueryFilter& NavMeshData::Filter(std::uint32_t areaMask) const {
    // An empty slot also has mask 0, a mask a caller may ask for, so the pointer tells the two
    // apart.
    for (const FilterOfMask& recent : _recentFilters)
        if (recent.filter && recent.mask == areaMask) return *recent.filter;
    std::uint16_t include = 0;
    for (int a = 0; a < 32; ++a)
        if (areaMask & NavAreaBit(a)) include |= flagOfArea[std::size_t(a)];
    auto [it, made] = _filters.try_emplace(include);
    if (made) {
        it->second.setIncludeFlags(include);
        it->second.setExcludeFlags(0);
    }
    // Slots are overwritten in turn; a hit does not move its slot back. The stored pointer
    // survives later insertions, since unordered_map keeps its elements in place when it rehashes.
    _recentFilters[_nextRecentFilter] = {areaMask, &it->second};
    _nextRecentFilter = (_nextRecentFilter + 1) % _recentFilters.size();
    return it->second;
}

int NavMeshData::AreaOf(dtPolyRef polygon) const {
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    // Detour checks the reference first, so 0 or one that does not fit this mesh gives -1. The
    // subtraction below undoes RecastArea.
    if (dtStatusFailed(mesh->getTileAndPolyByRef(polygon, &tile, &poly))) return -1;
    return int(poly->getArea()) - 1;
}

// Answers from the last two questions where it can, otherwise searches and overwrites the older
// answer. A point with no polygon near is remembered as well, with ref 0. `onMesh` is left as it
// was when nothing is found.
dtPolyRef NavMeshData::Nearest(const Vec3& point, const dtQueryFilter& filter, Vec3& onMesh) const {
    const std::uint16_t include = filter.getIncludeFlags(), exclude = filter.getExcludeFlags();
    for (std::size_t i = 0; i < _nearest.size(); ++i) {
        const NearestAnswer& a = _nearest[i];
        if (a.known && a.include == include && a.exclude == exclude &&
            std::memcmp(&a.point, &point, sizeof(Vec3)) == 0) {
            // The slot that just answered is now the newer one, so the other is next to be
            // replaced; two callers that alternate both keep their answers.
            _nearestOlder = 1 - i;
            if (a.ref) onMesh = a.onMesh;
            return a.ref;
        }
    }
    const float extents[3] = {NavigationSystem::kSearchHorizontal, NavigationSystem::kSearchVertical,
                              NavigationSystem::kSearchHorizontal};
    dtPolyRef ref = 0;
    float nearest[3];
    if (dtStatusFailed(query->findNearestPoly(&point.x, extents, &filter, &ref, nearest))) ref = 0;
    NearestAnswer& kept = _nearest[_nearestOlder];
    // Detour does not write `nearest` when it finds no polygon, so it must not be read then.
    kept = {point, include, exclude, ref, ref ? ToVec3(nearest) : Vec3(0.0f), true};
    _nearestOlder = 1 - _nearestOlder;
    if (ref) onMesh = kept.onMesh;
    return ref;
}

// Checks the input, then runs Recast from triangles to voxels, regions, contours and polygons, and
// packs the result as one Detour tile. Each stage reads the one before, so the order is fixed. The
// caller must supply indices inside `vertices` and one area of 0..31 per triangle; neither is
// checked here. `warning` is written but never cleared.
std::optional<NavTile> BuildNavTile(const NavBuildInput& input, const NavBuildSettings& s, std::string& error,
                                    std::string& warning) {
    const int triangleCount = int(input.indices.size() / 3);
    if (triangleCount == 0) {
        error = "no walkable surfaces";
        return std::nullopt;
    }
    // Has to come before GridProblem: std::min and std::max there pass over a NaN that is not in
    // the first vertex, so the bounds would look sound.
    for (const Vec3& v : input.vertices)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
            error = "a surface vertex is not a finite point";
            return std::nullopt;
        }
    if (std::string problem = GridProblem(input.vertices, s); !problem.empty()) {
        error = std::move(problem);
        return std::nullopt;
    }
    BuildContext ctx;
    auto failed = [&](const char* step) -> std::optional<NavTile> {
        error = Cat(step, " failed", ctx.errors.empty() ? "" : ": ", ctx.errors);
        return std::nullopt;
    };

    const float cs = s.cellSize, ch = s.cellHeight;
    // Metres to whole cells, rounded to the strict side: height and radius up, climb down. With
    // 0.2 m high and 0.25 m wide cells, a height of 1.7 gives 9, a climb of 0.5 gives 2 and a
    // radius of 0.4 gives 2. Recast needs a height of at least 3 cells.
    const int walkableHeight = std::max(3, int(std::ceil(s.agentHeight / ch)));
    const int walkableClimb = std::max(0, int(std::floor(s.maxClimb / ch)));
    const int walkableRadius = std::max(0, int(std::ceil(s.agentRadius / cs)));

    // Bounds with a cell of air around and the agent's height above.
    float bmin[3], bmax[3];
    rcCalcBounds(&input.vertices[0].x, int(input.vertices.size()), bmin, bmax);
    bmin[0] -= cs, bmin[2] -= cs, bmin[1] -= ch;
    bmax[0] += cs, bmax[2] += cs, bmax[1] += s.agentHeight;
    int width = 0, height = 0;
    rcCalcGridSize(bmin, bmax, cs, &width, &height);

    const float cosMaxSlope = std::cos(glm::radians(s.maxSlope));
    std::vector<unsigned char> walkable(std::size_t(triangleCount), 0);
    // Triangles that are too steep are rasterised all the same, with the null area, so that walls
    // and steep slopes still block the space they fill.
    std::vector<unsigned char> areas(std::size_t(triangleCount), RC_NULL_AREA);
    for (int t = 0; t < triangleCount; ++t) {
        const auto& v = input.vertices;
        const auto* i = &input.indices[std::size_t(3 * t)];
        if (IsWalkable(v[std::size_t(i[0])], v[std::size_t(i[1])], v[std::size_t(i[2])], cosMaxSlope)) {
            walkable[std::size_t(t)] = 1;
            areas[std::size_t(t)] = RecastArea(input.areas[std::size_t(t)]);
        }
    }

    std::unique_ptr<rcHeightfield, HeightfieldFree> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, width, height, bmin, bmax, cs, ch)) return failed("heightfield");
    if (!rcRasterizeTriangles(&ctx, &input.vertices[0].x, int(input.vertices.size()), input.indices.data(),
                              areas.data(), triangleCount, *solid, walkableClimb))
        return failed("rasterising");
    // No ledge filter: lanes and islands end at open water, and every edge cell would count
    // as a ledge, narrowing 1-unit lanes further than the radius margin already does.
    rcFilterLowHangingWalkableObstacles(&ctx, walkableClimb, *solid);
    // Runs after the low obstacles have been made walkable, so those steps are checked for head
    // room too.
    rcFilterWalkableLowHeightSpans(&ctx, walkableHeight, *solid);

    std::unique_ptr<rcCompactHeightfield, CompactFree> chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, walkableHeight, walkableClimb, *solid, *chf))
        return failed("compact heightfield");
    solid.reset();
    if (walkableRadius > 0 && !rcErodeWalkableArea(&ctx, walkableRadius, *chf)) return failed("edge margin");
    // Comes after the erosion, which decides what stays open, and before the regions, which do not
    // grow across a change of area, so each polygon ends up with one area. Without it, surfaces
    // merged in one span would keep the larger area number instead of that of the higher surface.
    PaintAreas(*chf, input, walkable, s.maxClimb);

    // Both sizes are in cells: with 0.25 m cells they are 4 and 64.
    const int minRegion = std::max(1, int(std::lround(0.25f / (cs * cs))));  // isolated bits under 0.25 m2 go
    const int mergeRegion = std::max(1, int(std::lround(4.0f / (cs * cs)))); // regions under 4 m2 merge
    if (!rcBuildDistanceField(&ctx, *chf)) return failed("distance field");
    // The 0 is the border size; a lone tile has no neighbours to overlap with.
    if (!rcBuildRegions(&ctx, *chf, 0, minRegion, mergeRegion)) return failed("regions");

    std::unique_ptr<rcContourSet, ContoursFree> contours(rcAllocContourSet());
    // Outlines may stray 1.3 cells from the voxel edge, and wall edges are split at 12 m, which is
    // 48 cells of 0.25 m.
    if (!contours || !rcBuildContours(&ctx, *chf, 1.3f, int(12.0f / cs), *contours)) return failed("contours");
    std::unique_ptr<rcPolyMesh, PolyMeshFree> polys(rcAllocPolyMesh());
    if (!polys || !rcBuildPolyMesh(&ctx, *contours, kVertsPerPoly, *polys)) return failed("polygons");
    if (polys->npolys == 0) {
        error = "no walkable polygons (surfaces too small or narrower than the edge margin)";
        return std::nullopt;
    }
    std::unique_ptr<rcPolyMeshDetail, DetailFree> detail(rcAllocPolyMeshDetail());
    // Samples heights every six cells and allows one cell height of error. It reads them from the
    // compact heightfield, which can be freed only afterwards.
    if (!detail || !rcBuildPolyMeshDetail(&ctx, *polys, *chf, cs * 6.0f, ch, *detail)) return failed("height detail");
    chf.reset();

    // One flag bit per area present, in area order; past 16 areas the rest share the last.
    NavTile out;
    std::array<bool, 32> present{};
    for (int p = 0; p < polys->npolys; ++p) present[std::size_t(polys->areas[p] - 1)] = true;
    int bit = 0;
    for (int a = 0; a < 32; ++a) {
        if (!present[std::size_t(a)]) continue;
        if (bit == 16) warning = "more than 16 areas in one mesh: the highest ones share one flag and open together";
        // Areas 0, 3 and 7 present get flags 1, 2 and 4, and the others keep 0. A seventeenth area
        // would need bit 16, which a 16-bit flag lacks, so it shares bit 15 with the sixteenth.
        out.flagOfArea[std::size_t(a)] = std::uint16_t(1u << std::min(bit, 15));
        ++bit;
    }
    // Recast leaves the flags for the caller to fill in; a polygon with none would be let through
    // by no filter.
    for (int p = 0; p < polys->npolys; ++p) polys->flags[p] = out.flagOfArea[std::size_t(polys->areas[p] - 1)];

    // Zeroed, which means no off-mesh links and tile position 0. The pointers set below are
    // borrowed from `polys` and `detail`, which must outlive the dtCreateNavMeshData call.
    dtNavMeshCreateParams params{};
    params.verts = polys->verts;
    params.vertCount = polys->nverts;
    params.polys = polys->polys;
    params.polyAreas = polys->areas;
    params.polyFlags = polys->flags;
    params.polyCount = polys->npolys;
    params.nvp = polys->nvp;
    params.detailMeshes = detail->meshes;
    params.detailVerts = detail->verts;
    params.detailVertsCount = detail->nverts;
    params.detailTris = detail->tris;
    params.detailTriCount = detail->ntris;
    // Detour takes these three in world units, unlike the cell counts given to Recast.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.maxClimb;
    rcVcopy(params.bmin, polys->bmin);
    rcVcopy(params.bmax, polys->bmax);
    params.cs = cs;
    params.ch = ch;
    params.buildBvTree = true;

    unsigned char* tile = nullptr;
    int tileSize = 0;
    if (!dtCreateNavMeshData(&params, &tile, &tileSize)) {
        error = "Detour refused the polygon mesh (too many vertices?)";
        return std::nullopt;
    }
    out.bytes.assign(tile, tile + tileSize);
    // Detour allocated the tile, so its own free function releases it once the bytes are copied.
    dtFree(tile);
    out.polygonCount = polys->npolys;
    return out;
}

// Whatever fails, `data` frees the mesh and query made so far as it goes out of scope; the tile
// bytes need separate care until the mesh has taken them.
std::unique_ptr<NavMeshData> MakeNavMesh(const NavTile& tile, std::string& error) {
    auto data = std::make_unique<NavMeshData>();
    data->flagOfArea = tile.flagOfArea;
    data->polygonCount = tile.polygonCount;
    // Must come from dtAlloc: with DT_TILE_FREE_DATA the mesh later releases the block with
    // dtFree.
    auto* bytes = static_cast<unsigned char*>(dtAlloc(tile.bytes.size(), DT_ALLOC_PERM));
    data->mesh = dtAllocNavMesh();
    if (!bytes || !data->mesh) {
        dtFree(bytes);
        error = "out of memory for the Detour mesh";
        return nullptr;
    }
    std::copy(tile.bytes.begin(), tile.bytes.end(), bytes);
    if (const dtStatus status = data->mesh->init(bytes, int(tile.bytes.size()), DT_TILE_FREE_DATA);
        dtStatusFailed(status)) {
        // The mesh did not take the tile, so it is still ours to free.
        dtFree(bytes);
        error = (status & DT_WRONG_MAGIC)     ? "Detour mesh set-up failed: not Detour tile data"
                : (status & DT_WRONG_VERSION) ? "Detour mesh set-up failed: another Detour data version"
                                              : "Detour mesh set-up failed";
        return nullptr;
    }
    // From here on the mesh owns the bytes, so a failure must not free them again.
    data->query = dtAllocNavMeshQuery();
    if (!data->query || dtStatusFailed(data->query->init(data->mesh, kMaxQueryNodes))) {
        error = "Detour query set-up failed";
        return nullptr;
    }
    return data;
}

std::unique_ptr<NavMeshData> BuildNavMesh(const NavBuildInput& input, const NavBuildSettings& settings,
                                          std::string& error, std::string& warning) {
    // The tile is dropped on return; the mesh works on its own copy.
    const std::optional<NavTile> tile = BuildNavTile(input, settings, error, warning);
    return tile ? MakeNavMesh(*tile, error) : nullptr;
}

} // namespace engine
