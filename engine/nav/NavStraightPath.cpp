/*
 * Pulls a corridor of polygons into corners, reusing what the previous call left behind. Find
 * first drops the portals the new corridor does not share, then pulls a head of two corners into
 * buffers of its own and lets Splice join it to the tail of the last answer. When that does not
 * work out, Pull runs over the whole corridor, and a corridor with an off-mesh link goes to
 * Detour. Remember has to come last on each way out, because KeepSharedPortals and Splice compare
 * the new corridor with the one stored by the call before.
 */
#include "engine/nav/NavStraightPath.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>

#include <algorithm>
#include <cstring>

namespace engine {
namespace {

// Compares bits, so 0.0 and -0.0 count as different. Reuse depends on this being stricter than
// dtVequal: a nearly equal point could lead the funnel to other floats.
bool SamePoint(const float* a, const float* b) { return std::memcmp(a, b, 3 * sizeof(float)) == 0; }

// Where `poly` is in `path`, or -1 when it is not there exactly once.
int OnlyPlaceOf(dtPolyRef poly, const dtPolyRef* path, int size) {
    const dtPolyRef* end = path + size;
    const dtPolyRef* found = std::find(path, end, poly);
    // A polygon visited twice gives -1, since the rest of the corridor after it would be
    // ambiguous.
    if (found == end || std::find(found + 1, end, poly) != end) return -1;
    return int(found - path);
}

// Puts a corner after the others, or, on the same point as the last one (within Detour's
// equality), gives that one the new flags and polygon. Detour's own rule and statuses.
dtStatus Append(const float* point, unsigned char flag, dtPolyRef poly, float* corners, unsigned char* flags,
                dtPolyRef* polys, int* count, int maxCorners) {
    // The stored point stays as it was; only its flag and polygon change. The result is
    // DT_IN_PROGRESS even for the end flag, so it does not tell a caller that the path is
    // complete.
    if (*count > 0 && dtVequal(&corners[(*count - 1) * 3], point)) {
        flags[*count - 1] = flag;
        polys[*count - 1] = poly;
        return DT_IN_PROGRESS;
    }
    dtVcopy(&corners[*count * 3], point);
    flags[*count] = flag;
    polys[*count] = poly;
    ++*count;
    // Fullness is checked after the write: with room for 2, the second corner is stored and still
    // reported as DT_BUFFER_TOO_SMALL, even if it is the end.
    if (*count >= maxCorners) return DT_SUCCESS | DT_BUFFER_TOO_SMALL;
    if (flag == DT_STRAIGHTPATH_END) return DT_SUCCESS;
    return DT_IN_PROGRESS;
}

} // namespace

void StraightPathMemo::KeepSharedPortals(std::uint64_t meshKey, const dtPolyRef* path, int pathSize) {
    if (meshKey != _meshKey) {
        // Equal refs on another mesh may mean other polygons, so nothing is kept.
        _portals.clear();
        return;
    }
    // Polygons shared at the end; the portals between them stay.
    const int last = int(_path.size());
    int shared = 0;
    while (shared < pathSize && shared < last && path[pathSize - 1 - shared] == _path[std::size_t(last - 1 - shared)])
        ++shared;
    // Shared polygons have one portal fewer between them: after A B C D, the corridor X C D shares
    // 2 and keeps 1, C to D at index 0. The upper bound stops the list from growing when the last
    // pull ended early and filled fewer slots.
    _portals.resize(std::size_t(std::clamp(shared - 1, 0, int(_portals.size()))));
}

bool StraightPathMemo::ClampEnd(const dtNavMeshQuery& query, dtPolyRef poly, const float* end, float* onPoly) {
    Clamped& c = _lastClamped;
    if (!(c.known && c.poly == poly && SamePoint(c.point, end))) {
        // The query writes straight into c.onPoly, so the entry is marked unknown first; after a
        // failure a half-replaced result must not be matched.
        c.known = false;
        if (dtStatusFailed(query.closestPointOnPolyBoundary(poly, end, c.onPoly))) return false;
        c.known = true;
        c.poly = poly;
        dtVcopy(c.point, end);
    }
    dtVcopy(onPoly, c.onPoly);
    return true;
}

const StraightPathMemo::Portal& StraightPathMemo::PortalAt(const dtNavMesh& mesh, const dtPolyRef* path, int pathSize,
                                                           int i) {
    // Counting from the end keeps the index stable as polygons are left behind: with 5 polygons
    // the last portal has i = 3 and j = 0, with 4 it has i = 2 and still j = 0.
    const std::size_t j = std::size_t(pathSize - 2 - i);
    // Growing may move the list, so a reference returned earlier is no longer valid. Pull copies
    // the points it needs before it asks for the next portal.
    if (_portals.size() <= j) _portals.resize(j + 1);
    Portal& portal = _portals[j];
    if (portal.state != Portal::State::Unknown) return portal;
    const dtPolyRef from = path[i], to = path[i + 1];
    const dtMeshTile *fromTile = nullptr, *toTile = nullptr;
    const dtPoly *fromPoly = nullptr, *toPoly = nullptr;
    // Set before the lookups, so each early return below leaves Missing behind and the failed
    // search is not repeated while the slot is kept.
    portal.state = Portal::State::Missing;
    if (dtStatusFailed(mesh.getTileAndPolyByRef(from, &fromTile, &fromPoly)) ||
        dtStatusFailed(mesh.getTileAndPolyByRef(to, &toTile, &toPoly)))
        return portal;
    portal.toType = toPoly->getType();
    const dtLink* link = nullptr;
    for (unsigned int k = fromPoly->firstLink; k != DT_NULL_LINK && !link; k = fromTile->links[k].next)
        if (fromTile->links[k].ref == to) link = &fromTile->links[k];
    if (!link) return portal;
    if (fromPoly->getType() == DT_POLYTYPE_OFFMESH_CONNECTION || toPoly->getType() == DT_POLYTYPE_OFFMESH_CONNECTION) {
        portal.state = Portal::State::OffMesh;
        return portal;
    }
    const float* v0 = &fromTile->verts[fromPoly->verts[link->edge] * 3];
    // The modulo closes the polygon: with 4 vertices, edge 3 runs from vertex 3 to vertex 0.
    const float* v1 = &fromTile->verts[fromPoly->verts[(link->edge + 1) % int(fromPoly->vertCount)] * 3];
    dtVcopy(portal.left, v0);
    dtVcopy(portal.right, v1);
    // A link on a tile's border may cover only part of the edge.
    if (link->side != 0xff && (link->bmin != 0 || link->bmax != 255)) {
        // The bounds are steps of 1/255 along the edge: 51 to 204 keeps the part from 0.2 to 0.8.
        const float s = 1.0f / 255.0f;
        dtVlerp(portal.left, v0, v1, link->bmin * s);
        dtVlerp(portal.right, v0, v1, link->bmax * s);
    }
    portal.state = Portal::State::Found;
    return portal;
}

// Done covers failures too; `status` tells them apart. After OffMesh the corners written so far
// are only a beginning, and the caller has to replace them.
StraightPathMemo::Pulled StraightPathMemo::Pull(const dtNavMeshQuery& query, const float* start, const float* end,
                                                const dtPolyRef* path, int pathSize, float* corners,
                                                unsigned char* flags, dtPolyRef* polys, int* count, int maxCorners,
                                                dtStatus& status) {
    *count = 0;
    status = DT_FAILURE | DT_INVALID_PARAM;
    if (!dtVisfinite(start) || !dtVisfinite(end) || !path || pathSize <= 0 || !path[0] || maxCorners <= 0)
        return Pulled::Done;
    float first[3], last[3];
    if (dtStatusFailed(query.closestPointOnPolyBoundary(path[0], start, first)) ||
        !ClampEnd(query, path[pathSize - 1], end, last))
        return Pulled::Done;
    status = Append(first, DT_STRAIGHTPATH_START, path[0], corners, flags, polys, count, maxCorners);
    // With maxCorners 1 the start alone fills the buffer and the pull ends here.
    if (status != DT_IN_PROGRESS) return Pulled::Done;

    const dtNavMesh& mesh = *query.getAttachedNavMesh();
    if (pathSize > 1) {
        // The funnel: its apex, and its two sides with the portal and polygon each came from.
        float apex[3], left[3], right[3];
        dtVcopy(apex, first);
        dtVcopy(left, apex);
        dtVcopy(right, apex);
        // These are the loop indices at which the apex and each side were set, so a restart knows
        // where to resume.
        int apexAt = 0, leftAt = 0, rightAt = 0;
        unsigned char leftType = 0, rightType = 0;
        dtPolyRef leftPoly = path[0], rightPoly = path[0];
        // The side's point becomes a corner and the funnel's new apex; false when the answer
        // is complete or the buffer full.
        const auto RestartAt = [&](const float* side, int sideAt, dtPolyRef sidePoly, unsigned char sideType) {
            dtVcopy(apex, side);
            apexAt = sideAt;
            const unsigned char flag = !sidePoly                                       ? DT_STRAIGHTPATH_END
                                       : sideType == DT_POLYTYPE_OFFMESH_CONNECTION ? DT_STRAIGHTPATH_OFFMESH_CONNECTION
                                                                                    : 0;
            status = Append(apex, flag, sidePoly, corners, flags, polys, count, maxCorners);
            if (status != DT_IN_PROGRESS) return false;
            // With both sides on the apex the area tests give 0 and dtVequal holds, so the next
            // portal is taken whole as the new funnel.
            dtVcopy(left, apex);
            dtVcopy(right, apex);
            leftAt = rightAt = apexAt;
            return true;
        };
        // Runs one turn more than there are portals. In that last turn both sides are the end
        // point, a portal of no width that brings out the remaining corners.
        for (int i = 0; i < pathSize; ++i) {
            const float* portalLeft = last;
            const float* portalRight = last;
            unsigned char toType = DT_POLYTYPE_GROUND;
            if (i + 1 < pathSize) {
                const std::size_t j = std::size_t(pathSize - 2 - i);
                const Portal& portal = j < _portals.size() && _portals[j].state != Portal::State::Unknown
                                           ? _portals[j]
                                           : PortalAt(mesh, path, pathSize, i);
                if (portal.state == Portal::State::OffMesh) return Pulled::OffMesh;
                if (portal.state == Portal::State::Missing) {
                    // A polygon gone from the mesh: the path ends in the last one still there.
                    if (dtStatusFailed(query.closestPointOnPolyBoundary(path[i], end, last))) {
                        status = DT_FAILURE | DT_INVALID_PARAM;
                        return Pulled::Done;
                    }
                    // Append's result is not needed, as the status is put together from the count.
                    // `last` is a local copy, so the remembered clamp of the real end is
                    // untouched.
                    Append(last, 0, path[i], corners, flags, polys, count, maxCorners);
                    status = DT_SUCCESS | DT_PARTIAL_RESULT | (*count >= maxCorners ? DT_BUFFER_TOO_SMALL : 0);
                    return Pulled::Done;
                }
                portalLeft = portal.left;
                portalRight = portal.right;
                toType = portal.toType;
                // Starting on the first portal: it is passed already.
                float t;
                if (i == 0 && dtDistancePtSegSqr2D(apex, portalLeft, portalRight, t) < dtSqr(0.001f)) continue;
            }
            // 0 stands for the end point, and RestartAt turns it into the end flag.
            const dtPolyRef entered = i + 1 < pathSize ? path[i + 1] : 0;
            // In x and z, take apex (0,0), left (-1,2) and right (1,2). A portal right of (3,4)
            // gives 2 and is ignored as wider. (0,4) gives -4 here and 4 against the left, so it
            // narrows. (-3,4) gives -10 and then -2: it has crossed the left side, and (-1,2)
            // becomes a corner.
            if (dtTriArea2D(apex, right, portalRight) <= 0.0f) {
                if (dtVequal(apex, right) || dtTriArea2D(apex, left, portalRight) > 0.0f) {
                    dtVcopy(right, portalRight); // narrows the funnel
                    rightPoly = entered;
                    rightType = toType;
                    rightAt = i;
                } else {
                    // Crosses the left side: its point is a corner, and the funnel restarts there.
                    if (!RestartAt(left, leftAt, leftPoly, leftType)) return Pulled::Done;
                    // The loop's ++i resumes at the portal after the corner's, so portals already
                    // seen are walked again from the new apex.
                    i = apexAt;
                    continue;
                }
            }
            // The mirror image of the right side, with the signs turned. It tests against `right`
            // as this turn may just have narrowed it.
            if (dtTriArea2D(apex, left, portalLeft) >= 0.0f) {
                if (dtVequal(apex, left) || dtTriArea2D(apex, right, portalLeft) < 0.0f) {
                    dtVcopy(left, portalLeft);
                    leftPoly = entered;
                    leftType = toType;
                    leftAt = i;
                } else {
                    if (!RestartAt(right, rightAt, rightPoly, rightType)) return Pulled::Done;
                    i = apexAt;
                    continue;
                }
            }
        }
    }
    // If the last corner already lies on the end point, Append only gives it the end flag and
    // polygon 0. The result is therefore ignored and the status derived from the count.
    Append(last, DT_STRAIGHTPATH_END, 0, corners, flags, polys, count, maxCorners);
    status = DT_SUCCESS | (*count >= maxCorners ? DT_BUFFER_TOO_SMALL : 0);
    return Pulled::Done;
}

dtStatus StraightPathMemo::Find(const dtNavMeshQuery& query, std::uint64_t meshKey, const float* start,
                                const float* end, const dtPolyRef* path, int pathSize, int maxCorners) {
    // The buffers only grow, and resizing keeps the last answer in them for Splice.
    if (_corners.size() < std::size_t(maxCorners) * 3) {
        _corners.resize(std::size_t(maxCorners) * 3);
        _flags.resize(std::size_t(maxCorners));
        _polys.resize(std::size_t(maxCorners));
    }
    KeepSharedPortals(meshKey, path, pathSize);
    // _meshKey is still the last call's here; Remember replaces it at the end.
    if (meshKey != _meshKey) _lastClamped.known = false;
    dtStatus status = 0;
    // The head takes two corners, so it can only save work when more are allowed. A different
    // buffer size could cut the answer elsewhere, so it rules out reuse.
    if (_known && maxCorners > 2 && _meshKey == meshKey && _maxCorners == maxCorners && SamePoint(end, _end)) {
        int headCount = 0;
        dtStatus head = 0;
        // Goes to the head buffers because _corners, _flags and _polys still hold the last answer,
        // which Splice needs.
        const Pulled pulled = Pull(query, start, end, path, pathSize, _headCorners, _headFlags, _headPolys,
                                   &headCount, 2, head);
        // A failed or cut-short head (a polygon of the corridor gone) is pulled whole below.
        if (pulled == Pulled::Done && !dtStatusFailed(head) && !(head & DT_PARTIAL_RESULT)) {
            if (headCount < 2 || (_headFlags[1] & DT_STRAIGHTPATH_END)) {
                // The head is the whole answer; with room for more corners the pull says so.
                _count = headCount;
                std::copy(_headCorners, _headCorners + 3 * headCount, _corners.begin());
                std::copy(_headFlags, _headFlags + headCount, _flags.begin());
                std::copy(_headPolys, _headPolys + headCount, _polys.begin());
                // The head filled its 2 places and so carries DT_BUFFER_TOO_SMALL. That is not
                // true of the real buffer of at least 3, hence plain DT_SUCCESS.
                Remember(meshKey, end, path, pathSize, maxCorners, DT_SUCCESS);
                return DT_SUCCESS;
            }
            if (Splice(path, pathSize, maxCorners)) {
                status = _status;
                Remember(meshKey, end, path, pathSize, maxCorners, status);
                return status;
            }
        }
    }
    // Overwrites the last answer. Portals the head looked up are already in their slots.
    if (Pull(query, start, end, path, pathSize, _corners.data(), _flags.data(), _polys.data(), &_count, maxCorners,
             status) == Pulled::OffMesh)
        status = query.findStraightPath(start, end, path, pathSize, _corners.data(), _flags.data(), _polys.data(),
                                        &_count, maxCorners, 0);
    Remember(meshKey, end, path, pathSize, maxCorners, status);
    return status;
}

bool StraightPathMemo::Splice(const dtPolyRef* path, int pathSize, int maxCorners) {
    // The head's corner among the last answer's (the start, index 0, is no restart).
    const dtPolyRef entered = _headPolys[1];
    int from = 1;
    while (from < _count && !(_polys[std::size_t(from)] == entered && SamePoint(&_corners[std::size_t(from) * 3], &_headCorners[3])))
        ++from;
    if (from >= _count) return false;
    // A last answer cut short by the buffer holds as many corners past this one as today's
    // may only when the corner sits at the same place in both.
    if (from > 1 && _count >= maxCorners) return false;
    const int here = OnlyPlaceOf(entered, path, pathSize);
    const int there = OnlyPlaceOf(entered, _path.data(), int(_path.size()));
    // Equal lengths are checked before std::equal, which would otherwise read past the end of
    // _path.
    if (here < 0 || there < 0 || pathSize - here != int(_path.size()) - there ||
        !std::equal(path + here, path + pathSize, _path.begin() + there))
        return false;
    // Today's start, then the last answer from that corner on (moved down in place).
    const int kept = _count - from;
    std::copy(_corners.begin() + std::ptrdiff_t(from) * 3, _corners.begin() + std::ptrdiff_t(_count) * 3,
              _corners.begin() + 3);
    std::copy(_flags.begin() + from, _flags.begin() + _count, _flags.begin() + 1);
    std::copy(_polys.begin() + from, _polys.begin() + _count, _polys.begin() + 1);
    std::copy(_headCorners, _headCorners + 3, _corners.begin());
    _flags[0] = _headFlags[0];
    _polys[0] = _headPolys[0];
    _count = 1 + kept;
    return true;
}

void StraightPathMemo::Remember(std::uint64_t meshKey, const float* end, const dtPolyRef* path, int pathSize,
                                int maxCorners, dtStatus status) {
    // A failed answer is never spliced, but its corridor is still stored, because the kept portals
    // are indexed by it.
    _known = !dtStatusFailed(status);
    _meshKey = meshKey;
    std::copy(end, end + 3, _end);
    // A negative size gets this far with a failed status and is stored as an empty corridor.
    _path.assign(path, path + std::max(pathSize, 0));
    _maxCorners = maxCorners;
    _status = status;
}

} // namespace engine
