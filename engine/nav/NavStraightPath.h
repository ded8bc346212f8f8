#pragma once
// Inside the navigation module only: string pulling for corridors asked about again and again.
//
// A racer asks for the corners of nearly the same corridor every frame: it has moved a
// little, the corridor ahead is the same. The answer is Detour's findStraightPath (no
// options), bit for bit, corners, flags and polygons, found with less work in two ways:
//
// - The portal between two polygons depends on nothing but the pair, so the portals of the
//   corridor's tail that the last corridor shared are kept, and the pull (the same funnel,
//   step for step, with the same float operations) reads them instead of looking them up.
// - Each time the funnel emits a corner it restarts from it, and from then on what it emits
//   depends only on the corner itself, the polygons from the one entered there to the end,
//   the end point, how many corners are already out and the buffer size. So once today's pull
//   emits a corner the last pull emitted too (same point bit for bit, entered into the same
//   polygon, that polygon found once in each corridor and the rest of both corridors equal,
//   same end point), the rest of today's answer is the rest of the last one: only the head up
//   to that corner is pulled. (A corner the pull later updates in place, because the next one
//   fell on the same point, keeps the same point: polygon vertices lie on the build's grid,
//   so two of them that near are one.)
//
// A corridor through an off-mesh link is handed to Detour whole.
#include <cstdint>
#include <vector>

#include <DetourNavMeshQuery.h>

namespace engine {

class StraightPathMemo {
public:
    // dtNavMeshQuery::findStraightPath without options, into this memo's buffers. `meshKey`
    // names the mesh (its generation): an answer is only reused on the mesh it came from.
    dtStatus Find(const dtNavMeshQuery& query, std::uint64_t meshKey, const float* start, const float* end,
                  const dtPolyRef* path, int pathSize, int maxCorners);

    int Count() const { return _count; }
    const float* Corners() const { return _corners.data(); }
    const unsigned char* Flags() const { return _flags.data(); }
    const dtPolyRef* Polys() const { return _polys.data(); }

private:
    // The portal from path[i] to path[i+1], kept by its distance from the corridor's end.
    struct Portal {
        enum class State : unsigned char { Unknown, Found, Missing, OffMesh };
        State state = State::Unknown;
        unsigned char toType = 0;
        float left[3], right[3];
    };
    enum class Pulled { Done, OffMesh };
    // The funnel of findStraightPath over the kept portals; OffMesh: not pulled.
    Pulled Pull(const dtNavMeshQuery& query, const float* start, const float* end, const dtPolyRef* path, int pathSize,
                float* corners, unsigned char* flags, dtPolyRef* polys, int* count, int maxCorners, dtStatus& status);
    // closestPointOnPolyBoundary of the corridor's end.
    bool ClampEnd(const dtNavMeshQuery& query, dtPolyRef poly, const float* end, float* onPoly);
    const Portal& PortalAt(const dtNavMesh& mesh, const dtPolyRef* path, int pathSize, int i);
    // Drops the kept portals the new corridor does not share with the last one.
    void KeepSharedPortals(std::uint64_t meshKey, const dtPolyRef* path, int pathSize);
    // Today's head followed by the last answer's tail, when the head met a corner of it.
    bool Splice(const dtPolyRef* path, int pathSize, int maxCorners);
    void Remember(std::uint64_t meshKey, const float* end, const dtPolyRef* path, int pathSize, int maxCorners,
                  dtStatus status);

    // The answer: today's, and (until Remember) the last one's.
    int _count = 0;
    std::vector<float> _corners;
    std::vector<unsigned char> _flags;
    std::vector<dtPolyRef> _polys;
    // What the last answer was asked with, and its status.
    bool _known = false;
    std::uint64_t _meshKey = 0;
    float _end[3] = {0, 0, 0};
    std::vector<dtPolyRef> _path;
    int _maxCorners = 0;
    dtStatus _status = 0;
    std::vector<Portal> _portals; // [j]: the portal j + 1 polygons before the end
    // The end point clamped to the last polygon, which the same point and polygon give again.
    struct Clamped {
        bool known = false;
        dtPolyRef poly = 0;
        float point[3], onPoly[3];
    } _lastClamped;
    // Today's head: the start and the first corner after it.
    float _headCorners[6];
    unsigned char _headFlags[2];
    dtPolyRef _headPolys[2];
};

} // namespace engine
