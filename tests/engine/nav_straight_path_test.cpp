// String pulling that keeps what the last pull found must answer as Detour's findStraightPath
// does, bit for bit: walked along corridors a little at a time (the case it is made for), on
// corridors that shrink at the front as an agent's does, with a buffer that cuts the answer
// short, and on corridors Detour answers only in part.
#include <DetourNavMeshQuery.h>

#include <cstring>
#include <gtest/gtest.h>
#include <random>

#include "engine/nav/NavMeshData.h"
#include "engine/nav/NavStraightPath.h"

using namespace engine;

namespace {

// A 48 x 48 floor of 6 x 6 squares with some squares left out: paths between far squares
// turn around the holes.
std::unique_ptr<NavMeshData> HoledFloor() {
    NavBuildInput input;
    constexpr int kCells = 8;
    constexpr float kCell = 6.0f;
    const auto hole = [](int x, int z) { return (x * 5 + z * 3) % 7 == 0 && x > 0 && z > 0; };
    for (int x = 0; x < kCells; ++x)
        for (int z = 0; z < kCells; ++z) {
            if (hole(x, z)) continue;
            const int base = int(input.vertices.size());
            const float x0 = x * kCell, x1 = x0 + kCell, z0 = z * kCell, z1 = z0 + kCell;
            input.vertices.insert(input.vertices.end(), {Vec3(x0, 0, z0), Vec3(x0, 0, z1), Vec3(x1, 0, z1), Vec3(x1, 0, z0)});
            input.indices.insert(input.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
            input.areas.insert(input.areas.end(), {0, 0});
        }
    std::string error, warning;
    auto mesh = BuildNavMesh(input, NavBuildSettings{}, error, warning);
    EXPECT_TRUE(mesh) << error;
    return mesh;
}

struct Corridor {
    std::vector<dtPolyRef> polys;
    Vec3 start{0.0f}, end{0.0f};
};

Corridor Plan(const NavMeshData& mesh, const Vec3& from, const Vec3& to) {
    Corridor c;
    const dtQueryFilter& filter = mesh.Filter(kAllNavAreas);
    const dtPolyRef a = mesh.Nearest(from, filter, c.start), b = mesh.Nearest(to, filter, c.end);
    dtPolyRef polys[kMaxPathPolys];
    int count = 0;
    if (a && b) mesh.query->findPath(a, b, &c.start.x, &c.end.x, &filter, polys, &count, kMaxPathPolys);
    c.polys.assign(polys, polys + count);
    return c;
}

// The memo's answer against a fresh pull by Detour, every bit of it.
void ExpectSameAsDetour(const NavMeshData& mesh, StraightPathMemo& memo, const Vec3& start, const Vec3& end,
                        const std::vector<dtPolyRef>& polys, int maxCorners, const std::string& where) {
    const auto room = std::size_t(maxCorners);
    std::vector<float> corners(room * 3);
    std::vector<unsigned char> flags(room);
    std::vector<dtPolyRef> refs(room);
    int count = 0;
    const dtStatus want = mesh.query->findStraightPath(&start.x, &end.x, polys.data(), int(polys.size()), corners.data(),
                                                       flags.data(), refs.data(), &count, maxCorners, 0);
    const dtStatus got = memo.Find(*mesh.query, 7, &start.x, &end.x, polys.data(), int(polys.size()), maxCorners);
    ASSERT_EQ(got, want) << where;
    ASSERT_EQ(memo.Count(), count) << where;
    EXPECT_EQ(std::memcmp(memo.Corners(), corners.data(), sizeof(float) * 3 * std::size_t(count)), 0) << where;
    EXPECT_EQ(std::memcmp(memo.Flags(), flags.data(), std::size_t(count)), 0) << where;
    EXPECT_EQ(std::memcmp(memo.Polys(), refs.data(), sizeof(dtPolyRef) * std::size_t(count)), 0) << where;
}

} // namespace

TEST(NavStraightPath, WalkingAlongCorridorsGivesDetoursCornersBitForBit) {
    const auto mesh = HoledFloor();
    ASSERT_TRUE(mesh);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> across(0.5f, 47.5f);
    // A buffer with room for every corner, and one that cuts most answers short.
    for (const int maxCorners : {256, 4, 3}) {
        StraightPathMemo memo;
        for (int trip = 0; trip < 12; ++trip) {
            const Vec3 from(across(random), 0, across(random)), to(across(random), 0, across(random));
            const Vec3& goal = to;
            // As a racer replanning each frame: the start moves a little along the way.
            for (int step = 0; step <= 60; ++step) {
                const Corridor c = Plan(*mesh, from + (to - from) * (float(step) / 60.0f), goal);
                if (c.polys.empty()) continue;
                ExpectSameAsDetour(*mesh, memo, c.start, c.end, c.polys, maxCorners,
                                   "max " + std::to_string(maxCorners) + " trip " + std::to_string(trip) + " step " +
                                       std::to_string(step));
            }
            // As an agent's corridor: the same tail, shorter at the front as it is walked.
            const Corridor whole = Plan(*mesh, from, goal);
            for (std::size_t cut = 0; cut < whole.polys.size(); ++cut) {
                const std::vector<dtPolyRef> tail(whole.polys.begin() + std::ptrdiff_t(cut), whole.polys.end());
                Vec3 on;
                mesh->query->closestPointOnPoly(tail[0], &whole.start.x, &on.x, nullptr);
                ExpectSameAsDetour(*mesh, memo, on, whole.end, tail, maxCorners, "cut " + std::to_string(cut));
            }
        }
    }
}

TEST(NavStraightPath, CorridorsDetourAnswersInPartOrRefusesGiveTheSameAnswer) {
    const auto mesh = HoledFloor();
    ASSERT_TRUE(mesh);
    // A corridor that turns a few times, so that a tail gone wrong shows.
    Corridor c;
    for (float x = 1; x < 48 && c.polys.empty(); x += 5) {
        c = Plan(*mesh, Vec3(x, 0, 1), Vec3(46, 0, 40));
        float corners[8 * 3];
        int count = 0;
        mesh->query->findStraightPath(&c.start.x, &c.end.x, c.polys.data(), int(c.polys.size()), corners, nullptr,
                                      nullptr, &count, 8, 0);
        if (count < 4) c.polys.clear();
    }
    ASSERT_GT(c.polys.size(), 6u);
    std::vector<dtPolyRef> broken = c.polys;
    broken[broken.size() - 2] = broken[1] + 100000; // no such polygon
    // Back and forth over the same two polygons: a polygon found twice in the corridor.
    std::vector<dtPolyRef> twice = {c.polys[0], c.polys[1], c.polys[0], c.polys[1]};
    twice.insert(twice.end(), c.polys.begin() + 2, c.polys.end());
    const struct {
        const char* name;
        std::vector<dtPolyRef> polys;
        Vec3 start;
    } cases[] = {
        {"whole", c.polys, c.start},
        {"a polygon gone", broken, c.start},
        {"short of the end", {c.polys.begin(), c.polys.begin() + std::ptrdiff_t(c.polys.size() / 2)}, c.start},
        {"whole again", c.polys, c.start + Vec3(0.01f, 0, 0)},
        {"a polygon twice", twice, c.start},
        {"a polygon twice, moved", twice, c.start + Vec3(0.02f, 0, 0.01f)},
        {"start not finite", c.polys, Vec3(NAN, 0, 0)},
        {"empty", {}, c.start},
        {"whole once more", c.polys, c.start + Vec3(0.03f, 0, 0)},
    };
    for (const int maxCorners : {256, 4}) {
        StraightPathMemo memo;
        for (const auto& each : cases)
            ExpectSameAsDetour(*mesh, memo, each.start, c.end, each.polys, maxCorners, each.name);
    }
}
