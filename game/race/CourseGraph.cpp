/*
 * Reads a race level out of its scene into a graph of land masses, lane crossings and portals,
 * then answers what can be reached, which crossings lie on a way and which way is shortest.
 * BuildCourseGraph works in a fixed order, ground pieces, masses, then lanes, portals, start and
 * finish, because the later steps ask MassAt, which needs the pieces with their mass numbers set.
 * The geometry is flat, with x and z as its two axes, and rests on the outward normals of
 * four-cornered footprints. The searches rely on the builder keeping only links that have land at
 * both ends.
 */
#include "game/race/CourseGraph.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <deque>
#include <numeric>

#include "engine/base/Text.h"
#include "engine/nav/NavSurface.h"
#include "engine/physics/BoxCollider.h"
#include "engine/scene/Layers.h"
#include "game/race/LevelEnd.h"
#include "game/race/SceneSearch.h"
#include "game/racers/LevelProps.h"

using engine::Vec2;
using engine::Vec3;

namespace {

Vec2 Flat(const Vec3& p) { return {p.x, p.z}; }
float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }

// Outward unit normals of a footprint's edges (any winding).
std::array<Vec2, 4> OutwardNormals(const Footprint& f) {
    // The sum is twice the signed area: positive when the corners run counterclockwise with x to
    // the right and z up. Then an edge's outward side is (e.y, -e.x), so a bottom edge (1, 0)
    // gives (0, -1); for the other winding both signs flip.
    float twiceArea = 0;
    for (int i = 0; i < 4; ++i) twiceArea += Cross(f.corners[i], f.corners[(i + 1) % 4]);
    std::array<Vec2, 4> normals{};
    for (int i = 0; i < 4; ++i) {
        const Vec2 e = f.corners[(i + 1) % 4] - f.corners[i];
        Vec2 n = twiceArea >= 0 ? Vec2(e.y, -e.x) : Vec2(-e.y, e.x);
        const float length = glm::length(n);
        // A zero-length edge gets a zero normal rather than a division by zero. With a tolerance
        // of zero or more, such a normal neither excludes a point nor separates two faces.
        normals[i] = length > 0 ? n / length : Vec2(0);
    }
    return normals;
}

bool IsGroundPieceName(const std::string& name) {
    // At least one digit must follow the prefix, and nothing but digits: "Island12" passes,
    // "Island" and "Ramp3b" do not.
    for (const char* prefix : {"Island", "Ramp"}) {
        const std::size_t n = std::char_traits<char>::length(prefix);
        if (name.size() > n && name.compare(0, n, prefix) == 0 &&
            std::all_of(name.begin() + n, name.end(), [](unsigned char c) { return std::isdigit(c); }))
            return true;
    }
    return false;
}

std::string Where(Vec2 p) { return engine::Cat("(", std::round(p.x * 10) / 10, ", ", std::round(p.y * 10) / 10, ")"); }

// Returns the root standing for i's group. Each step also points i at its grandparent, which
// shortens later lookups without changing any root.
int Find(std::vector<int>& parent, int i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
}

} // namespace

Footprint Footprint::OfBox(const engine::Transform& node, const Vec3& center, const Vec3& size) {
    // The corners go round the face, so corner i and corner i + 1 always share an edge; the
    // normals and the area depend on that order. They are transformed before y is dropped, so a
    // tilted box gives the footprint it covers from above, not its full size.
    const Vec3 h = size * 0.5f;
    const float top = center.y + h.y;
    Footprint f;
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i)
        f.corners[i] = Flat(node.TransformPoint(Vec3(center.x + corners[i][0] * h.x, top, center.z + corners[i][1] * h.z)));
    return f;
}

// The tolerance is measured from each edge's line outward, so at a square corner the reach is a
// little longer: with 0.5 a point 0.5 out along both axes still counts.
bool Footprint::Contains(Vec2 p, float tolerance) const {
    const auto normals = OutwardNormals(*this);
    for (int i = 0; i < 4; ++i)
        if (glm::dot(normals[i], p - corners[i]) > tolerance) return false;
    return true;
}

bool Footprint::Touches(const Footprint& other, float tolerance) const {
    // Separating axes: the faces are apart when their shadows on some edge normal are.
    for (const Footprint* f : {this, &other})
        for (const Vec2& axis : OutwardNormals(*f)) {
            float minA = 1e30f, maxA = -1e30f, minB = 1e30f, maxB = -1e30f;
            for (const Vec2& c : corners) minA = std::min(minA, glm::dot(axis, c)), maxA = std::max(maxA, glm::dot(axis, c));
            for (const Vec2& c : other.corners)
                minB = std::min(minB, glm::dot(axis, c)), maxB = std::max(maxB, glm::dot(axis, c));
            // A gap on a single axis proves the faces apart. Overlapping shadows make the
            // difference negative, so only a real gap wider than the tolerance ends the test.
            if (minB - maxA > tolerance || minA - maxB > tolerance) return false;
        }
    return true;
}

float Footprint::Area() const {
    float twice = 0;
    for (int i = 0; i < 4; ++i) twice += Cross(corners[i], corners[(i + 1) % 4]);
    // The sign only tells the winding, so it is dropped: a 4 by 3 rectangle sums to 24 or -24 and
    // gives 12.
    return std::abs(twice) / 2;
}

std::array<Vec2, 2> LengthwiseEnds(const engine::Transform& node, const Vec3& center, const Vec3& size) {
    // The low z end comes first, so index 0 of a crossing's ends and masses is that end and index
    // 1 the high z end.
    const float top = center.y + size.y / 2;
    return {Flat(node.TransformPoint(Vec3(center.x, top, center.z - size.z / 2))),
            Flat(node.TransformPoint(Vec3(center.x, top, center.z + size.z / 2)))};
}

int CourseGraph::MassAt(Vec2 p, float tolerance) const {
    // The piece the point is deepest in wins where pieces of two masses are both near.
    int best = -1;
    // Starts far below any real depth because a point accepted by the tolerance may lie outside
    // the face and have a negative depth.
    float bestDepth = -1e30f;
    for (const LandPiece& piece : pieces) {
        if (!piece.footprint.Contains(p, tolerance)) continue;
        const auto normals = OutwardNormals(piece.footprint);
        float depth = 1e30f;
        // Depth is the distance to the nearest edge line, positive inside. A point 2 inside one
        // piece and 0.3 outside another has depths 2 and -0.3 and goes to the first; on a tie the
        // piece listed earlier stays.
        for (int i = 0; i < 4; ++i) depth = std::min(depth, -glm::dot(normals[i], p - piece.footprint.corners[i]));
        if (depth > bestDepth) bestDepth = depth, best = piece.mass;
    }
    return best;
}

float CourseGraph::WaterAlong(Vec2 a, Vec2 b) const {
    const Vec2 d = b - a;
    const float length = glm::length(d);
    // Also keeps a segment without length out of the clipping below.
    if (length <= 0) return 0;
    // The stretches of a + t d (0 <= t <= 1) over each piece, clipped against its edges.
    std::vector<std::pair<float, float>> overLand;
    for (const LandPiece& piece : pieces) {
        const auto normals = OutwardNormals(piece.footprint);
        float t0 = 0, t1 = 1;
        for (int i = 0; i < 4 && t0 < t1; ++i) {
            // A point at t is inside this edge while outside + t * rate <= 0. From x = 0 to x =
            // 10, a piece ending at x = 2 has outside -2 and rate 10 there, so t1 becomes 0.2; one
            // beginning at x = 8 has 8 and -10, so t0 becomes 0.8.
            const float outside = glm::dot(normals[i], a - piece.footprint.corners[i]);
            const float rate = glm::dot(normals[i], d);
            if (rate == 0) {
                // The segment runs parallel to this edge and wholly beyond it, so the stretch is
                // emptied.
                if (outside > 0) t1 = t0;
            } else if (rate > 0) {
                t1 = std::min(t1, -outside / rate);
            } else {
                t0 = std::max(t0, -outside / rate);
            }
        }
        if (t0 < t1) overLand.emplace_back(t0, t1);
    }
    // Sorting by start lets one pass count overlapping pieces once: stretches 0 to 0.4 and 0.3 to
    // 0.6 add 0.4 and then 0.2, not 0.3.
    std::sort(overLand.begin(), overLand.end());
    float covered = 0, reached = 0;
    for (auto [t0, t1] : overLand) {
        t0 = std::max(t0, reached);
        if (t1 > t0) covered += t1 - t0;
        reached = std::max(reached, t1);
    }
    // Rounding may bring the covered share just above 1; the clamp keeps the water from going
    // negative.
    return length * std::max(0.0f, 1 - covered);
}

// Spreads breadth first from the start: crossings are taken both ways, portals only from their
// door to their exit. With no start land nothing is reached.
std::vector<bool> CourseGraph::Reachable(int without) const {
    std::vector<bool> reached(std::size_t(massCount), false);
    if (start < 0) return reached;
    std::deque<int> open{start};
    reached[std::size_t(start)] = true;
    const auto visit = [&](int m) {
        // Marking a mass as it is queued keeps it from being queued twice, so the loop ends on
        // courses with rings.
        if (m >= 0 && !reached[std::size_t(m)]) reached[std::size_t(m)] = true, open.push_back(m);
    };
    while (!open.empty()) {
        const int m = open.front();
        open.pop_front();
        for (std::size_t c = 0; c < crossings.size(); ++c)
            if (int(c) != without && (crossings[c].masses[0] == m || crossings[c].masses[1] == m))
                visit(crossings[c].masses[crossings[c].masses[0] == m ? 1 : 0]);
        for (const PortalLink& p : portals)
            if (p.from == m) visit(p.to);
    }
    return reached;
}

std::vector<bool> CourseGraph::CrossingsOnAWay() const {
    std::vector<bool> onAWay(crossings.size(), false);
    if (start < 0 || finish < 0) return onAWay;
    // Every path from the start that visits no mass twice; courses are small, but a walk that
    // grows too long stops and counts every crossing the start reaches as on a way.
    std::vector<bool> visited(std::size_t(massCount), false);
    std::vector<int> taken;
    long steps = 0;
    constexpr long kMaxSteps = 200000;
    const auto walk = [&](auto& self, int m) -> void {
        if (++steps > kMaxSteps) return;
        if (m == finish) {
            // A finished path marks each crossing on it. The walk goes no further, so no way
            // passes through the finish land.
            for (int c : taken) onAWay[std::size_t(c)] = true;
            return;
        }
        visited[std::size_t(m)] = true;
        for (std::size_t c = 0; c < crossings.size(); ++c)
            for (int side = 0; side < 2; ++side)
                if (crossings[c].masses[side] == m && !visited[std::size_t(crossings[c].masses[1 - side])]) {
                    taken.push_back(int(c));
                    self(self, crossings[c].masses[1 - side]);
                    taken.pop_back();
                }
        for (const PortalLink& p : portals)
            if (p.from == m && !visited[std::size_t(p.to)]) self(self, p.to);
        // Unmarked on the way back so that other paths may pass through this mass; without it,
        // crossings used only by a later path would be missed.
        visited[std::size_t(m)] = false;
    };
    walk(walk, start);
    if (steps > kMaxSteps) {
        const std::vector<bool> reached = Reachable();
        // Looking at one end is enough: crossings go both ways, so if either end is reached the
        // other is too. This overwrites the marks the cut-off walk left.
        for (std::size_t c = 0; c < crossings.size(); ++c) onAWay[c] = reached[std::size_t(crossings[c].masses[0])];
    }
    return onAWay;
}

// Breadth first, so the first arrival at a mass uses the fewest links; a crossing and a portal
// each count as one step, whatever the water's length.
std::vector<CourseGraph::Step> CourseGraph::ShortestWay() const {
    if (start < 0 || finish < 0) return {};
    std::vector<Step> cameFrom(static_cast<std::size_t>(massCount)); // .mass: the mass before
    std::vector<bool> reached(std::size_t(massCount), false);
    std::deque<int> open{start};
    reached[std::size_t(start)] = true;
    const auto visit = [&](int from, int to, int crossing) {
        if (to < 0 || reached[std::size_t(to)]) return;
        reached[std::size_t(to)] = true;
        cameFrom[std::size_t(to)] = {from, crossing};
        open.push_back(to);
    };
    while (!open.empty()) {
        const int m = open.front();
        open.pop_front();
        for (std::size_t c = 0; c < crossings.size(); ++c)
            for (int side = 0; side < 2; ++side)
                if (crossings[c].masses[side] == m) visit(m, crossings[c].masses[1 - side], int(c));
        for (const PortalLink& p : portals)
            if (p.from == m) visit(m, p.to, -1);
    }
    if (!reached[std::size_t(finish)]) return {};
    std::vector<Step> way;
    // Traces back from the finish, pairing each mass with the crossing that led into it, then
    // turns the list round. When start and finish are the same land, the way is that single mass.
    for (int m = finish; m != start; m = cameFrom[std::size_t(m)].mass) way.push_back({m, cameFrom[std::size_t(m)].crossing});
    way.push_back({start, -1});
    std::reverse(way.begin(), way.end());
    return way;
}

CourseGraph BuildCourseGraph(engine::Scene& scene) {
    CourseGraph graph;
    const int road = engine::Layers::NameToLayer("Road");
    for (std::size_t i = 0; i < scene.RootCount(); ++i)
        for (engine::GameObject* o : engine::ActiveInHierarchyDepthFirst(*scene.GetRoot(i))) {
            if (o->Layer() != road || !IsGroundPieceName(o->Name())) continue;
            auto* box = o->GetComponent<engine::BoxCollider>();
            // Triggers and boxes without extent in x or z carry no ground, so they make no piece.
            if (!box || box->isTrigger() || box->size().x <= 0 || box->size().z <= 0) continue;
            graph.pieces.push_back({o, Footprint::OfBox(o->transform(), box->center(), box->size()), -1});
        }

    // Pieces that touch join into one mass.
    std::vector<int> parent(graph.pieces.size());
    // Each piece begins as its own group. Joining is transitive: if A touches B and B touches C,
    // all three become one mass even when A and C are far apart.
    std::iota(parent.begin(), parent.end(), 0);
    for (std::size_t a = 0; a < graph.pieces.size(); ++a)
        for (std::size_t b = a + 1; b < graph.pieces.size(); ++b)
            if (graph.pieces[a].footprint.Touches(graph.pieces[b].footprint, CourseGraph::kJoinTolerance))
                parent[std::size_t(Find(parent, int(a)))] = Find(parent, int(b));
    std::vector<int> massOfRoot(graph.pieces.size(), -1);
    for (std::size_t i = 0; i < graph.pieces.size(); ++i) {
        int& mass = massOfRoot[std::size_t(Find(parent, int(i)))];
        // Masses are numbered from 0 in the order their first piece was found. If the first and
        // third of three pieces touch, they get mass 0 and the second gets 1.
        if (mass < 0) mass = graph.massCount++;
        graph.pieces[i].mass = mass;
    }

    for (std::size_t i = 0; i < scene.RootCount(); ++i)
        for (engine::GameObject* o : engine::ActiveInHierarchyDepthFirst(*scene.GetRoot(i))) {
            const std::string& name = o->Name();
            // Any name longer than "Lane" that begins with it is taken; unlike for ground pieces,
            // the rest need not be digits.
            if (name.size() <= 4 || name.compare(0, 4, "Lane") != 0) continue;
            auto* surface = o->GetComponent<engine::NavSurface>();
            if (!surface || surface->useMesh) continue;
            Crossing c{o, LengthwiseEnds(o->transform(), surface->center, surface->size), {}, 0};
            for (int side = 0; side < 2; ++side) {
                c.masses[side] = graph.MassAt(c.ends[side], CourseGraph::kShoreTolerance);
                if (c.masses[side] < 0)
                    graph.problems.push_back(engine::Cat("lane \"", name, "\" ends over water at ", Where(c.ends[side]),
                                                         ": it touches no land there"));
            }
            c.water = graph.WaterAlong(c.ends[0], c.ends[1]);
            // A lane with an end over water, or with both ends on the same mass, joins nothing and
            // is left out; only the first case is reported.
            if (c.masses[0] >= 0 && c.masses[1] >= 0 && c.masses[0] != c.masses[1]) graph.crossings.push_back(c);
        }

    for (PortalDoor* door : FindAll<PortalDoor>(scene)) {
        engine::GameObject* exit = door->exit.Get();
        if (!exit) continue;
        const int from = graph.MassAt(Flat(door->transform().Position()), CourseGraph::kShoreTolerance);
        const int to = graph.MassAt(Flat(exit->transform().Position()), CourseGraph::kShoreTolerance);
        // A portal whose door or exit is over water, or whose ends share a mass, is dropped
        // without a problem entry.
        if (from >= 0 && to >= 0 && from != to) graph.portals.push_back({&door->gameObject(), from, to});
    }

    if (LevelStart* start = FindAnywhere<LevelStart>(scene)) {
        for (engine::GameObject* slot : GridSlots(*start)) {
            // Slots and the end point must stand on a piece itself, hence tolerance 0. The first
            // slot found on land decides the start; later ones are only compared with it.
            const int mass = graph.MassAt(Flat(slot->transform().Position()), 0);
            if (mass < 0)
                graph.problems.push_back(engine::Cat("start slot \"", slot->Name(), "\" stands on no ground piece"));
            else if (graph.start < 0)
                graph.start = mass;
            else if (mass != graph.start)
                graph.problems.push_back(engine::Cat("start slot \"", slot->Name(), "\" stands on other land than the first slot"));
        }
    }
    LevelEnd* end = FindAnywhere<LevelEnd>(scene);
    if (end && end->endPoint) {
        graph.finish = graph.MassAt(Flat(end->endPoint->transform().Position()), 0);
        if (graph.finish < 0) graph.problems.push_back("the end point stands on no ground piece");
    }
    // Checked last, since it needs all crossings and portals, and only when both ends are known,
    // as a missing one has no index to look up.
    if (graph.start >= 0 && graph.finish >= 0 && !graph.Reachable()[std::size_t(graph.finish)])
        graph.problems.push_back("no way over the lanes and portals leads from the start land to the finish land");
    return graph;
}
