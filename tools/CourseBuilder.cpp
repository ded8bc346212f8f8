/*
 * Turns a course described in JSON into the list of objects of a scene. Build first reads islands,
 * ramps and links, whose lists the later steps use to look up names, ground and bridges; the steps
 * append finished objects to one array. On the way they widen the course's bounds, which size the
 * water and place the far islands, and note the areas scenery must avoid, so water and scenery
 * come last. A broken rule throws CourseFailure with the source and the place in the course, and
 * no partial scene is returned.
 */
#include "tools/CourseBuilder.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Random.h"
#include "game/racers/ShortCutNeed.h"

using Json = nlohmann::ordered_json;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLaneOverlap = 0.25; // a lane reaches this far onto each shore
constexpr double kWalkStep = 0.02;    // the resolution links and the run-out are measured at

Json Vec(double x, double y, double z) { return Json::array({x, y, z}); }

// A number as a course writer would write it: at most two decimals.
std::string Fmt(double v) {
    // to_string writes six decimals, so the zeros are cut and then a bare point: 2.5 goes from
    // 2.500000 to 2.5, and 3 from 3.000000 by way of 3. with its point to 3.
    std::string s = std::to_string(std::round(v * 100) / 100);
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
}

// A point or direction on the ground plane; heights are kept apart, as islands are level and only
// ramps slope.
struct P2 {
    double x = 0, z = 0;
};
P2 operator+(P2 a, P2 b) { return {a.x + b.x, a.z + b.z}; }
P2 operator-(P2 a, P2 b) { return {a.x - b.x, a.z - b.z}; }
P2 operator*(P2 a, double s) { return {a.x * s, a.z * s}; }
double Length(P2 a) { return std::hypot(a.x, a.z); }

// A yaw in degrees turns +z toward +x, as the scene's rotations do.
P2 Turn(P2 local, double yawDeg) {
    // Turning (0, 1) by 90 degrees gives (1, 0). The lengths stay the same, so distances measured
    // in a local frame hold in the world.
    const double r = yawDeg * kPi / 180, c = std::cos(r), s = std::sin(r);
    return {local.x * c + local.z * s, -local.x * s + local.z * c};
}
P2 Heading(double yawDeg) { return Turn({0, 1}, yawDeg); }
// The inverse of Heading, for a direction of any length but 0: (1, 0) gives 90.
double YawOf(P2 dir) { return std::atan2(dir.x, dir.z) * 180 / kPi; }

// A rectangle on the plane: centre, half extents along its own x and z, yaw.
struct Rect {
    P2 centre;
    double halfW = 0, halfL = 0, yaw = 0;
    // Undoes the placing in reverse order, first the shift and then the turn, so the tests below
    // need only compare with the half extents.
    P2 Local(P2 world) const { return Turn(world - centre, -yaw); }
    // A positive margin shrinks the rectangle, so the point must stand that far in from each edge.
    bool Contains(P2 world, double margin = 0) const {
        const P2 l = Local(world);
        return std::abs(l.x) <= halfW - margin && std::abs(l.z) <= halfL - margin;
    }
    std::vector<P2> Corners() const {
        std::vector<P2> out;
        for (P2 c : {P2{-halfW, -halfL}, P2{halfW, -halfL}, P2{halfW, halfL}, P2{-halfW, halfL}})
            out.push_back(centre + Turn(c, yaw));
        return out;
    }
};

// Whether two rectangles share area deeper than `slack` (separating axes).
bool Overlap(const Rect& a, const Rect& b, double slack = 0.01) {
    // Two rectangles are apart exactly when their shadows on one of the four side directions do
    // not meet, so one such axis settles it and only a pass over all four means an overlap.
    const auto ca = a.Corners(), cb = b.Corners();
    for (const Rect* r : {&a, &b})
        for (P2 axis : {Turn({1, 0}, r->yaw), Turn({0, 1}, r->yaw)}) {
            double minA = 1e18, maxA = -1e18, minB = 1e18, maxB = -1e18;
            for (P2 p : ca) minA = std::min(minA, p.x * axis.x + p.z * axis.z), maxA = std::max(maxA, p.x * axis.x + p.z * axis.z);
            for (P2 p : cb) minB = std::min(minB, p.x * axis.x + p.z * axis.z), maxB = std::max(maxB, p.x * axis.x + p.z * axis.z);
            // The slack lets neighbours share an edge despite rounding: shadows of 0 to 10 and
            // 9.995 to 20 share 0.005, which still counts as apart.
            if (std::min(maxA, maxB) - std::max(minA, minB) <= slack) return false;
        }
    return true;
}

// The rectangles are stored in world coordinates with the island's turn already in them, while at
// and yaw are the frame that course points are given in. The place is the text by which failures
// name the island.
struct Island {
    std::string name, place;
    P2 at;
    double yaw = 0, height = 0;
    std::vector<Rect> rects;
    // On an island at (10, 0) with yaw 90, the local point (0, 3) turns into (3, 0) and lands at
    // (13, 0).
    P2 ToWorld(P2 local) const { return at + Turn(local, yaw); }
    // The margin is asked of one rectangle at a time, so a point close to the seam of two parts
    // can fail it although there is land all round.
    bool Contains(P2 world, double margin = 0) const {
        for (const Rect& r : rects)
            if (r.Contains(world, margin)) return true;
        return false;
    }
};

// The rectangle is the ramp's footprint on the plane, not its longer sloping face.
struct Ramp {
    Rect rect;
    double low = 0, high = 0; // heights at its -z and +z ends
    double HeightAt(P2 world) const {
        // The share of the way from the -z end: on a ramp 10 long from height 0 to 2, a point 2.5
        // from the low end has t = 0.25 and height 0.5. Clamping holds the end heights beyond the
        // ramp.
        const double t = std::clamp((rect.Local(world).z + rect.halfL) / (2 * rect.halfL), 0.0, 1.0);
        return low + (high - low) * t;
    }
};

struct Link {
    std::string name;
    Rect lane; // the water crossed, shore to shore
    // Both ends point into the builder's island list, which must not grow once links exist;
    // ReadIslands is done before ReadLinks starts.
    const Island* from = nullptr;
    const Island* to = nullptr;
};

// Works once: the lists, bounds and clearances only ever grow, and Build moves the objects out. It
// keeps a reference to the course, which must outlive it.
class Builder {
public:
    Builder(const Json& course, std::string source) : _course(course), _source(std::move(source)) {}

    Json Build();

private:
    // Being noreturn lets lookups such as IslandNamed end in a failure without a value to return.
    [[noreturn]] void Fail(const std::string& place, const std::string& problem) const {
        throw CourseFailure(_source + ": " + (place.empty() ? "" : place + ": ") + problem);
    }

    // Refusing unknown keys matters because most keys have a fallback: a misspelt one would
    // otherwise be passed over and the default used. It also makes sure that j is an object before
    // the readers look keys up in it.
    void Keys(const Json& j, const std::string& place, std::initializer_list<const char*> allowed) const {
        if (!j.is_object()) Fail(place, "must be an object");
        for (const auto& item : j.items()) {
            bool known = false;
            for (const char* k : allowed) known |= item.key() == k;
            if (!known) Fail(place, "unknown key \"" + item.key() + "\"");
        }
    }
    double Num(const Json& j, const char* key, const std::string& place, double fallback) const {
        auto it = j.find(key);
        // The fallback is for a key that is absent; a key that is there with null or text fails
        // instead.
        if (it == j.end()) return fallback;
        if (!it->is_number()) Fail(place, std::string("\"") + key + "\" must be a number");
        return it->get<double>();
    }
    double Positive(const Json& j, const char* key, const std::string& place, double fallback) const {
        const double v = Num(j, key, place, fallback);
        // Written as a negation so that a value that compares with nothing, NaN, is refused as
        // well.
        if (!(v > 0)) Fail(place, std::string("\"") + key + "\" must be more than 0");
        return v;
    }
    P2 Point(const Json& j, const std::string& place, const char* what) const {
        if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number())
            Fail(place, std::string(what) + " must be [x, z]");
        return {j[0].get<double>(), j[1].get<double>()};
    }
    P2 PointKey(const Json& j, const char* key, const std::string& place, P2 fallback) const {
        auto it = j.find(key);
        return it == j.end() ? fallback : Point(*it, place, (std::string("\"") + key + "\"").c_str());
    }
    const Json& List(const Json& j, const char* key, const std::string& place) const {
        // Static, because the function returns a reference and an absent list needs something that
        // lives on after the call.
        static const Json empty = Json::array();
        auto it = j.find(key);
        if (it == j.end()) return empty;
        if (!it->is_array()) Fail(place, std::string("\"") + key + "\" must be a list");
        return *it;
    }
    std::string Text(const Json& j, const char* key, const std::string& place) const {
        auto it = j.find(key);
        if (it == j.end()) Fail(place, std::string("needs \"") + key + "\"");
        if (!it->is_string()) Fail(place, std::string("\"") + key + "\" must be a name");
        return it->get<std::string>();
    }
    // The reference points into the island list, so it holds only while no island is added; the
    // steps that call this run after the list is complete.
    const Island& IslandNamed(const std::string& name, const std::string& place) const {
        for (const Island& i : _islands)
            if (i.name == name) return i;
        Fail(place, "names a missing island \"" + name + "\"");
    }
    // The height of the land at `p`, or false over water.
    bool GroundAt(P2 p, double* height = nullptr) const {
        // Islands are asked before ramps, so where both hold the point the island's height wins.
        // Over water the height is left as the caller set it.
        for (const Island& i : _islands)
            if (i.Contains(p)) {
                if (height) *height = i.height;
                return true;
            }
        for (const Ramp& r : _ramps)
            if (r.rect.Contains(p)) {
                if (height) *height = r.HeightAt(p);
                return true;
            }
        return false;
    }
    // A lane reaches a little onto each shore, so this also holds for a narrow strip of land at
    // its ends.
    bool Bridged(P2 p) const {
        for (const Link& l : _links)
            if (l.lane.Contains(p)) return true;
        return false;
    }

    void ReadIslands();
    void ReadRamps();
    void ReadLinks();
    void PlaceStart();
    void PlaceFinish();
    void PlaceShortCuts();
    void PlacePortals();
    void PlaceBalls();
    void PlaceWater();
    void PlaceScenery();
    void PlaceFarIslands(Json& scenery, engine::Random& random, int count);
    // Where scenery may not stand: round every place racers go, wait or are sent.
    void KeepClear(P2 a, P2 b, double radius) { _clear.push_back({a, b, radius}); }
    // A single spot is a stretch whose two ends are the same; IsClear handles its zero length.
    void KeepClear(P2 p, double radius) { _clear.push_back({p, p, radius}); }
    bool IsClear(P2 p, double more = 0) const;
    // Widening the bounds here means each piece placed through Instance is taken in by the water;
    // objects written out by hand must call Extend themselves where they may stand beyond what is
    // already covered.
    Json Instance(const std::string& piece, const std::string& name, P2 at, double y, double yaw) {
        Json o{{"template", piece}, {"name", name}, {"position", Vec(at.x, y, at.z)}};
        if (yaw != 0) o["rotation"] = Vec(0, yaw, 0);
        Extend(at);
        return o;
    }
    void Extend(P2 p) {
        _min = {std::min(_min.x, p.x), std::min(_min.z, p.z)};
        _max = {std::max(_max.x, p.x), std::max(_max.z, p.z)};
    }
    void Extend(const Rect& r) {
        for (P2 c : r.Corners()) Extend(c);
    }

    const Json& _course;
    std::string _source;
    std::vector<Island> _islands;
    std::vector<Ramp> _ramps;
    std::vector<Link> _links;
    Json _objects = Json::array();
    P2 _startAt, _startFacing;
    int _slots = 0;
    // Starting inside out lets the first point set both corners, with no case for an empty course.
    P2 _min{1e18, 1e18}, _max{-1e18, -1e18};
    // The area within radius of the stretch from a to b, round at both ends.
    struct Clearance {
        P2 a, b;
        double radius;
    };
    std::vector<Clearance> _clear;
    // PlaceScenery joins each pair of gates on one island and keeps the way between them free.
    std::vector<std::pair<std::size_t, P2>> _gates; // by island index: where racers come, go or turn
};

// A ground box sized through its collider, nav surface and visual, never the root's scale. It
// reaches down into the water whatever its height, so a raised island stands on the sea bed.
Json GroundBox(Json o, double width, double length, double height, bool rimmed = true) {
    // The node stands at the top face. An island at height 2 gets a box 3 deep with its centre 1.5
    // below the node, so it ends at y = -1, as does one at height 0.
    const double depth = 1 + height;
    const Json size = Vec(width, depth, length), centre = Vec(0, -depth / 2, 0);
    o["components"] = Json::array({Json{{"type", "BoxCollider"}, {"size", size}, {"center", centre}},
                                   Json{{"type", "NavSurface"}, {"size", size}, {"center", centre}}});
    // The grass top stands a little inside a sand body whose sides slope into the water: a
    // rim of beach round every island. Ramps are grass end to end.
    const double rim = rimmed ? std::min(0.7, std::min(width, length) * 0.15) : 0;
    // On meshes one unit high the grass tops out level with the collider and the sand 0.03 lower,
    // so the two faces never share a plane.
    o["overrides"] = Json{{"Shore", Json{{"position", Vec(0, -depth / 2 - 0.03, 0)}, {"scale", Vec(width, depth, length)}}},
                          {"Ground", Json{{"position", Vec(0, -0.15, 0)}, {"scale", Vec(width - 2 * rim, 0.3, length - 2 * rim)}}}};
    return o;
}

// A mesh seen and never touched: no collider, no nav surface.
Json Visual(const std::string& name, const char* mesh, Json position, Json scale, const char* color, bool shadows = true) {
    Json renderer{{"type", "MeshRenderer"}, {"material", Json{{"color", color}}}};
    // Written only to switch shadows off; otherwise the key is left out.
    if (!shadows) renderer["castShadows"] = false;
    return Json{{"name", name},
                {"position", std::move(position)},
                {"scale", std::move(scale)},
                {"components", Json::array({Json{{"type", "MeshFilter"}, {"mesh", mesh}}, std::move(renderer)})}};
}

// A template's text label set to `text`.
Json Labelled(Json o, const char* child, const std::string& text) {
    // Replaces whatever override the child already had and leaves those of other children alone,
    // so a further override for another child can be added afterwards.
    o["overrides"][child] = Json{{"components", Json::array({Json{{"type", "TextMesh"}, {"text", text}}})}};
    return o;
}

void Builder::ReadIslands() {
    const Json& list = List(_course, "islands", "");
    if (list.size() < 2) Fail("islands", "a course needs at least two islands");
    int piece = 0;
    for (std::size_t n = 0; n < list.size(); ++n) {
        const Json& j = list[n];
        std::string place = "islands[" + std::to_string(n) + "]";
        // The name joins the place before Keys runs, so that even a failure about a wrong key can
        // say which island it means; hence the type checks here by hand.
        if (j.is_object() && j.contains("name") && j["name"].is_string()) place += " \"" + j["name"].get<std::string>() + "\"";
        Keys(j, place, {"name", "at", "yaw", "size", "height", "parts", "spawners", "props", "scenery"});
        Island island;
        island.name = Text(j, "name", place);
        island.place = place;
        // Links, the start and portals find islands by name and take the first match, so a second
        // island of that name could never be reached.
        for (const Island& other : _islands)
            if (other.name == island.name) Fail(place, "the name is taken by " + other.place);
        island.at = PointKey(j, "at", place, {0, 0});
        island.yaw = Num(j, "yaw", place, 0);
        island.height = Num(j, "height", place, 0);
        if (island.height < 0) Fail(place, "\"height\" cannot be below the water");
        // The main rectangle, then the parts of a compound shape, all in the island's frame.
        std::vector<std::pair<Json, std::string>> shapes;
        if (!j.contains("size") && !j.contains("parts")) Fail(place, "needs \"size\" or \"parts\"");
        // The main rectangle carries a size alone, so it sits on the island's origin with the
        // island's yaw. An island made of parts only may have no land at its origin.
        if (j.contains("size")) shapes.push_back({Json{{"size", j["size"]}}, place});
        const Json& parts = List(j, "parts", place);
        for (std::size_t p = 0; p < parts.size(); ++p) shapes.push_back({parts[p], place + " parts[" + std::to_string(p) + "]"});
        for (const auto& [shape, where] : shapes) {
            Keys(shape, where, {"at", "size", "yaw"});
            if (!shape.contains("size")) Fail(where, "needs \"size\"");
            const P2 size = Point(shape["size"], where, "\"size\"");
            if (!(size.x > 0 && size.z > 0)) Fail(where, "\"size\" must be more than 0 both ways");
            const P2 local = PointKey(shape, "at", where, {0, 0});
            // A part's yaw is added to the island's: a part at 30 on an island at 45 lies at 75
            // degrees in the world.
            const double yaw = island.yaw + Num(shape, "yaw", where, 0);
            Rect r{island.ToWorld(local), size.x / 2, size.z / 2, yaw};
            // The island being read is not in the list yet, so its own parts may overlap freely;
            // only land of other islands is refused.
            for (const Island& other : _islands)
                for (const Rect& o : other.rects)
                    if (Overlap(r, o)) Fail(place, "overlaps " + other.place);
            island.rects.push_back(r);
            // The counter runs on across islands, so names stay unique: a first island with a main
            // rectangle and two parts takes Island0 to Island2, and the next begins at Island3.
            Json o = Instance("course/Island", "Island" + std::to_string(piece++), r.centre, island.height, yaw);
            _objects.push_back(GroundBox(std::move(o), size.x, size.z, island.height));
            Extend(r);
        }
        // Spawners and props in the island's frame, on its land.
        const Json& spawners = List(j, "spawners", place);
        for (std::size_t s = 0; s < spawners.size(); ++s) {
            const std::string where = place + " spawners[" + std::to_string(s) + "]";
            const P2 at = island.ToWorld(Point(spawners[s], where, "a spawner"));
            if (!island.Contains(at)) Fail(where, "stands off the island");
            KeepClear(at, 3.2);
            // The island is pushed only at the end of this pass, so the list's present size is the
            // index it will get.
            _gates.push_back({_islands.size(), at});
            _objects.push_back(Instance("course/BrickSpawner", "Spawner" + std::to_string(n) + "_" + std::to_string(s), at,
                                        island.height, island.yaw));
        }
        const Json& props = List(j, "props", place);
        for (std::size_t s = 0; s < props.size(); ++s) {
            const std::string where = place + " props[" + std::to_string(s) + "]";
            const Json& p = props[s];
            // The length is checked before the entries are read. Whether the two coordinates are
            // numbers is left to Point below.
            if (!p.is_array() || p.size() != 3 || !p[0].is_string())
                Fail(where, "a prop is [\"Shoes\" | \"Cloud\" | \"BrickBuff\", x, z]");
            const std::string kind = p[0].get<std::string>();
            if (kind != "Shoes" && kind != "Cloud" && kind != "BrickBuff") Fail(where, "unknown prop \"" + kind + "\"");
            const P2 at = island.ToWorld(Point(Json::array({p[1], p[2]}), where, "a prop's place"));
            if (!island.Contains(at)) Fail(where, "stands off the island");
            KeepClear(at, 1.8);
            _gates.push_back({_islands.size(), at});
            _objects.push_back(Instance("course/" + kind, "Prop" + std::to_string(n) + "_" + std::to_string(s), at,
                                        island.height, island.yaw));
        }
        // Last in the pass, as the checks for taken names and overlaps above must not meet the
        // island itself.
        _islands.push_back(std::move(island));
    }
}

void Builder::ReadRamps() {
    const Json& list = List(_course, "ramps", "");
    for (std::size_t n = 0; n < list.size(); ++n) {
        const std::string place = "ramps[" + std::to_string(n) + "]";
        const Json& j = list[n];
        Keys(j, place, {"at", "yaw", "width", "length", "from", "to"});
        const P2 at = PointKey(j, "at", place, {0, 0});
        const double yaw = Num(j, "yaw", place, 0);
        const double width = Positive(j, "width", place, 8), length = Positive(j, "length", place, 10);
        const double low = Num(j, "from", place, 0), high = Num(j, "to", place, 0);
        if (low < 0 || high < 0) Fail(place, "a ramp's ends cannot be below the water");
        // The slope is the rise over the level length, in either direction, since a ramp may run
        // down from its -z end as well as up.
        if (std::abs(high - low) > kCourseMaxRampSlope * length)
            Fail(place, "rises " + Fmt(std::abs(high - low)) + " over " + Fmt(length) +
                            " units: steeper than a racer climbs (at most " + Fmt(kCourseMaxRampSlope) + " per unit)");
        // Islands may touch the ramp, as the overlap test allows a shared edge, but not lie under
        // it.
        const Rect rect{at, width / 2, length / 2, yaw};
        for (const Island& other : _islands)
            for (const Rect& o : other.rects)
                if (Overlap(rect, o)) Fail(place, "overlaps " + other.place);
        // Each end rests on land of its own height.
        for (const auto& [sign, h] : {std::pair{-1.0, low}, std::pair{1.0, high}}) {
            // Probes 0.3 beyond the ramp's edge: with length 10 the points lie 5.3 from the
            // centre. A ramp that stops 0.3 or more short of its island is refused, and so is one
            // that meets land of another height.
            const P2 end = at + Heading(yaw) * (sign * (length / 2 + 0.3));
            bool met = false;
            for (const Island& i : _islands) met |= i.Contains(end) && std::abs(i.height - h) < 0.01;
            if (!met) Fail(place, std::string("its ") + (sign < 0 ? "\"from\"" : "\"to\"") + " end meets no island at height " +
                                      Fmt(h));
        }
        // A pitched box whose top face runs from one end's height to the other's.
        const double rise = high - low, slope = std::hypot(length, rise);
        // The box is as long as the slope, not the footprint: length 10 and rise 2 give 10.2 units
        // pitched by 11.3 degrees. The pitch is negative to lift the +z end, and the node stands
        // at the mean height because the box turns about its middle.
        Json o{{"template", "course/Island"}, {"name", "Ramp" + std::to_string(n)},
               {"position", Vec(at.x, (low + high) / 2, at.z)},
               {"rotation", Vec(-std::atan2(rise, length) * 180 / kPi, yaw, 0)}};
        // Height 0 makes the box one unit deep, since a ramp hangs between its ends and need not
        // reach the sea bed.
        _objects.push_back(GroundBox(std::move(o), width, slope, 0, false));
        // The clearance runs 3 units past both ends, so the ground where racers step on and off
        // stays free too.
        KeepClear(at - Heading(yaw) * (length / 2 + 3), at + Heading(yaw) * (length / 2 + 3), width / 2 + 1);
        _ramps.push_back({rect, low, high});
        // Needed here because the ramp's node is written by hand and not through Instance.
        Extend(rect);
    }
}

void Builder::ReadLinks() {
    const Json& list = List(_course, "links", "");
    for (std::size_t n = 0; n < list.size(); ++n) {
        const Json& j = list[n];
        std::string place = "links[" + std::to_string(n) + "]";
        if (j.is_object() && j.contains("name") && j["name"].is_string()) place += " \"" + j["name"].get<std::string>() + "\"";
        Keys(j, place, {"name", "from", "to", "width", "fromAt", "toAt"});
        // A link without a name gets one from its index, such as link0, and a shortcut may refer
        // to it by that.
        const std::string name = j.contains("name") ? Text(j, "name", place) : "link" + std::to_string(n);
        const Island& from = IslandNamed(Text(j, "from", place), place);
        const Island& to = IslandNamed(Text(j, "to", place), place);
        if (&from == &to) Fail(place, "links an island to itself");
        if (from.height != 0 || to.height != 0) Fail(place, "water is crossed between shores at height 0 only");
        const double width = Positive(j, "width", place, 10);
        // The anchors fall back to the islands' origins. They only aim the crossing; where the
        // lane starts and ends is measured below.
        const P2 a = from.ToWorld(PointKey(j, "fromAt", place, {0, 0}));
        const P2 b = to.ToWorld(PointKey(j, "toAt", place, {0, 0}));
        if (!from.Contains(a)) Fail(place, "\"fromAt\" lies off " + from.place);
        if (!to.Contains(b)) Fail(place, "\"toAt\" lies off " + to.place);
        // Walk from one anchor to the other: off the first shore, over water, onto the second.
        const double total = Length(b - a);
        // The direction needs two different anchors, which the checks above give for islands that
        // lie apart.
        const P2 dir = (b - a) * (1 / total);
        double leave = -1, reach = -1;
        // leave is the first step off the starting island and reach the first later step on the
        // target, both to within one step. Where the shores touch, the walk may leave at 5.02 and
        // arrive at 5.04; that gap of 0.02 then fails the test for at least 1 unit.
        for (double t = 0; t <= total; t += kWalkStep) {
            const P2 p = a + dir * t;
            if (leave < 0) {
                if (!from.Contains(p)) leave = t;
                continue;
            }
            if (to.Contains(p)) {
                reach = t;
                break;
            }
            // By now the point is on neither target nor open start, so land found here belongs to
            // an island in between, or to the starting island again where its shape bends back
            // across the line.
            for (const Island& other : _islands)
                if (other.Contains(p)) Fail(place, "the way across runs over " + other.place);
        }
        if (leave < 0 || reach < 0) Fail(place, "the line between its anchors crosses no water");
        const double gap = reach - leave;
        if (gap < 1) Fail(place, "the shores touch: no water to cross");
        // The message rounds up, so a gap just over a whole-number limit is not reported as the
        // limit itself.
        if (gap > kCourseMaxGap)
            Fail(place, "a gap of " + std::to_string(int(std::ceil(gap))) + " units is wider than a stack can pave (at most " +
                            std::to_string(int(kCourseMaxGap)) + ")");
        for (const Link& l : _links)
            if (l.name == name) Fail(place, "the name is taken by another link");
        // The middle of the water, not of the anchors: leaving at 5 and arriving at 15 puts it 10
        // along the line, wherever the second anchor lies behind the shore.
        const P2 centre = a + dir * ((leave + reach) / 2);
        const double yaw = YawOf(dir);
        Json o = Instance("course/Lane", "Lane" + std::to_string(n), centre, 0, yaw);
        // The surface reaches a quarter unit onto each island, so that it overlaps theirs instead
        // of only meeting at an edge found in steps.
        o["components"] = Json::array({Json{{"type", "NavSurface"}, {"size", Vec(width, 1, gap + 2 * kLaneOverlap)}}});
        _objects.push_back(std::move(o));
        // The rectangle has the same length as the nav surface: half the gap plus the overlap to
        // each side. The pointers stay good because the islands are complete.
        _links.push_back({name, Rect{centre, width / 2, gap / 2 + kLaneOverlap, yaw}, &from, &to});
        // The lane and its landings stay clear; racers run on between its ends over each island.
        KeepClear(centre - dir * (gap / 2 + 3), centre + dir * (gap / 2 + 3), width / 2 + 1.2);
        // The index is the element's distance from the start of the list, which works because from
        // is a reference into that list. The gate stands a unit in from the shore.
        _gates.push_back({std::size_t(&from - _islands.data()), centre - dir * (gap / 2 + 1)});
        _gates.push_back({std::size_t(&to - _islands.data()), centre + dir * (gap / 2 + 1)});
        Extend(_links.back().lane);
    }
}

void Builder::PlaceStart() {
    const std::string place = "start";
    if (!_course.contains("start")) Fail(place, "a course needs a start");
    const Json& j = _course["start"];
    Keys(j, place, {"island", "at", "yaw", "slots", "columns", "spacing"});
    const Island& island = IslandNamed(Text(j, "island", place), place);
    // A fraction is cut off, so 16.9 slots are 16.
    _slots = int(Num(j, "slots", place, 16));
    if (_slots < 16) Fail(place, "the grid needs at least 16 slots");
    const int columns = int(Num(j, "columns", place, 4));
    if (columns < 1) Fail(place, "\"columns\" needs at least 1");
    const double spacing = Positive(j, "spacing", place, 2.5);
    // The middle of the first row, not of the whole grid; the other rows need land behind it.
    _startAt = island.ToWorld(PointKey(j, "at", place, {0, 0}));
    if (j.contains("yaw")) {
        _startFacing = Heading(island.yaw + Num(j, "yaw", place, 0));
    } else {
        // Facing the first way out: the first link that leaves the start island.
        const Link* out = nullptr;
        for (std::size_t n = 0; n < _links.size() && !out; ++n) {
            // The course's n-th link and the n-th entry of _links belong together, as ReadLinks
            // adds one for each or throws. A link counts from either end.
            const Json& l = _course["links"][n];
            if (l.value("from", "") == island.name || l.value("to", "") == island.name) out = &_links[n];
        }
        if (!out) Fail(place, "no link leaves the start island: give the grid a \"yaw\"");
        _startFacing = out->lane.centre - _startAt;
        // Scaled to length 1, since the camera's place and the clearance behind the grid multiply
        // it by distances; the lower bound keeps a start right on the lane's middle from dividing
        // by zero.
        _startFacing = _startFacing * (1 / std::max(Length(_startFacing), 1e-9));
    }
    const double yaw = YawOf(_startFacing);
    // Rows across the island, the first row at "at", the others behind it.
    const int rows = (_slots + columns - 1) / columns;
    Json stands = Json::array();
    for (int i = 0; i < _slots; ++i) {
        const int row = i / columns, column = i % columns;
        // With 4 columns and a spacing of 2.5, slot 0 stands at (-3.75, 0) and slot 5, in the
        // second row and column, at (-1.25, -2.5). The row is centred on the start, and behind is
        // -z.
        const P2 local{(column - (columns - 1) / 2.0) * spacing, -row * spacing};
        // Half a unit of land is asked for round each slot, so none stands on the very edge.
        if (!island.Contains(_startAt + Turn(local, yaw), 0.5))
            Fail(place, "grid slot " + std::to_string(i) + " stands off " + island.place + " (" + std::to_string(rows) +
                            " rows of " + std::to_string(columns) + ")");
        // Stand positions are in the frame of the LevelStart node, whose own rotation turns them;
        // only the tests and clearances need the world place.
        stands.push_back(Json{{"name", "Slot" + std::to_string(i)}, {"position", Vec(local.x, 0, local.z)}});
        KeepClear(_startAt + Turn(local, yaw), spacing * 0.5 + 1.2);
    }
    Json start{{"name", "LevelStart"}, {"position", Vec(_startAt.x, island.height, _startAt.z)}};
    if (yaw != 0) start["rotation"] = Vec(0, yaw, 0);
    start["components"] = Json::array({Json{{"type", "LevelStart"}}});
    // Painted slots with their numbers and a line in front of the grid, beside the stands
    // (whatever stands under "Stands" is a slot).
    Json marks = Json::array();
    for (int i = 0; i < _slots; ++i) {
        // The painted numbers begin at 1 while the node names begin at 0. Each mark copies the
        // position of its stand, so the two cannot drift apart.
        Json mark = Labelled(Json{{"template", "course/SlotMark"}, {"name", "Mark" + std::to_string(i)},
                                  {"position", stands[i]["position"]}},
                             "Number", std::to_string(i + 1));
        // The marks are drawn for a spacing of 2.5 and scaled flat with any other.
        if (spacing != 2.5) mark["scale"] = Vec(spacing / 2.5, 1, spacing / 2.5);
        marks.push_back(std::move(mark));
    }
    // Lies ahead of the first row by 0.62 of the spacing, 1.55 units at 2.5, and a little above
    // the ground.
    marks.push_back(Visual("StartLine", "box", Vec(0, 0.02, spacing * 0.62), Vec(columns * spacing, 0.04, 0.4), "#FFFFFF", false));
    _gates.push_back({std::size_t(&island - _islands.data()), _startAt});
    // The painted things go under a node of their own, because each child of Stands is taken for a
    // slot.
    start["children"] = Json::array({Json{{"name", "Stands"}, {"children", stands}}, Json{{"name", "Marks"}, {"children", marks}}});
    _objects.push_back(std::move(start));
}

// An arch over the finish line, chequered banner and flags, and a chequered line on the
// ground; `width` is the line's.
Json FinishGate(double width) {
    const double half = width / 2 + 0.7;
    Json gate{{"template", "course/FinishGate"},
              {"name", "Gate"},
              {"overrides", Json{{"PillarL", Json{{"position", Vec(-half, 3.2, 0)}}},
                                 {"PillarR", Json{{"position", Vec(half, 3.2, 0)}}},
                                 {"FlagL", Json{{"position", Vec(-half, 6.5, 0)}}},
                                 {"FlagR", Json{{"position", Vec(half, 6.5, 0)}}},
                                 {"Banner", Json{{"scale", Vec(2 * half + 0.9, 1.0, 0.3)}}},
                                 {"Line", Json{{"scale", Vec(width, 0.04, 1)}}}}}};
    // Dark squares on the white banner (two rows) and along the middle of the white line.
    Json squares = Json::array();
    // Squares are about 1.6 wide and then stretched to fill the banner: 18.3 / 1.6 rounds to 11
    // columns of 1.66. At least four keep the pattern on a narrow gate.
    const int columns = std::max(4, int(std::round((2 * half + 0.9) / 1.6)));
    const double cell = (2 * half + 0.9) / columns;
    // The second row starts one cell further on, which makes the chequer; the cells left out show
    // the white banner.
    for (int row = 0; row < 2; ++row)
        for (int c = row; c < columns; c += 2)
            squares.push_back(Visual(std::string("B").append(std::to_string(row)).append("_").append(std::to_string(c)), "box",
                                     Vec(-half - 0.45 + (c + 0.5) * cell, 6.0 + (row == 0 ? 0.25 : -0.25), 0),
                                     Vec(cell, 0.5, 0.34), "#22242A", false));
    // The line has one row, so every second cell is dark: a width of 16 gives 10 cells, 5 of them
    // painted.
    const int cells = std::max(2, int(std::round(width / 1.6)));
    const double step = width / cells;
    for (int c = 0; c < cells; c += 2)
        squares.push_back(Visual(std::string("L").append(std::to_string(c)), "box", Vec(-width / 2 + (c + 0.5) * step, 0.025, 0),
                                 Vec(step, 0.05, 0.5), "#22242A", false));
    gate["children"] = std::move(squares);
    return gate;
}

void Builder::PlaceFinish() {
    const std::string place = "finish";
    if (!_course.contains("finish")) Fail(place, "a course needs a finish");
    const Json& j = _course["finish"];
    Keys(j, place, {"island", "at", "yaw", "width", "platforms", "gap"});
    const Island& island = IslandNamed(Text(j, "island", place), place);
    if (island.height != 0) Fail(place, "the end sprint paves water: the finish island stands at height 0");
    // The origin of the frame that the podium, the platforms and the gate are laid out in: x along
    // the line, +z in the finish direction.
    const P2 at = island.ToWorld(PointKey(j, "at", place, {0, 0}));
    if (!island.Contains(at)) Fail(place, "the line lies off " + island.place);
    const double yaw = island.yaw + Num(j, "yaw", place, 0);
    const P2 ahead = Heading(yaw);
    const double width = Positive(j, "width", place, 16);
    const int platforms = int(Num(j, "platforms", place, 5));
    if (platforms < 1) Fail(place, "\"platforms\" needs at least 1");
    const double gap = Positive(j, "gap", place, 2.5);
    // The run-out: how far the island reaches beyond the line in the finish direction.
    double runOut = 0;
    while (island.Contains(at + ahead * (runOut + kWalkStep))) runOut += kWalkStep;
    // Podium stands in rows across the left half of the run-out, first place at the front.
    // The first three stand on low gold, silver and bronze steps, their places painted in
    // front; the steps are only seen (the winners stand where they always stand).
    const int across = std::max(3, int((width / 2 - 1) / 1.6));
    // Indexed by finishing place, so both tables must hold as many entries as the number of steps
    // tested for below.
    constexpr double kStepHeight[] = {0.16, 0.1, 0.05};
    constexpr const char* kStepColor[] = {"#FFCC2E", "#DCE3EC", "#EE9A5A"};
    Json podium = Json::array(), standPaths = Json::array(), steps = Json::array();
    // One stand for each grid slot, so PlaceStart must have run: it sets _slots, and without it
    // there would be no podium.
    for (int i = 0; i < _slots; ++i) {
        const P2 local{-width / 2 + 1.5 + (i % across) * 1.6, 2.0 + (i / across) * 1.6};
        if (!island.Contains(at + Turn(local, yaw), 0.3))
            Fail(place, "podium stand " + std::to_string(i) + " stands off " + island.place + ": leave more run-out");
        podium.push_back(Json{{"name", "Stand" + std::to_string(i)}, {"position", Vec(local.x, 0, local.z)}});
        // The order of the paths is the order of the places. The text must match the names of the
        // nodes built at the end of this method.
        standPaths.push_back("LevelEnd/Stands/Stand" + std::to_string(i));
        if (i < 3) {
            const double h = kStepHeight[i];
            Json step = Labelled(Json{{"template", "course/PodiumStep"}, {"name", "Step" + std::to_string(i)},
                                      {"position", Vec(local.x, 0, local.z)}},
                                 "Number", std::to_string(i + 1));
            // Raised by half its height, so that the block rests on the ground; the wider trim
            // sits 0.01 lower and leaves the block's top showing. Both join the Number override
            // that Labelled has made.
            step["overrides"]["Block"] = Json{{"position", Vec(0, h / 2, 0)}, {"scale", Vec(1.5, h, 1.5)},
                                              {"components", Json::array({Json{{"type", "MeshRenderer"},
                                                                               {"material", Json{{"color", kStepColor[i]}}}}})}};
            step["overrides"]["Trim"] = Json{{"position", Vec(0, h / 2 - 0.01, 0)}, {"scale", Vec(1.6, h, 1.6)}};
            steps.push_back(std::move(step));
        }
    }
    // Score platforms beyond the island in the finish direction, water between them: the
    // sprint paves it with the bricks left.
    Json scorePaths = Json::array(), platformObjects = Json::array();
    // z is the distance from the line to the end of what is built so far. With a run-out of 20 and
    // gaps of 2.5, the first platform spans 22.5 to 26.5 with its centre at 24.5, and the second
    // has its centre at 31.
    double z = runOut;
    for (int i = 0; i < platforms; ++i) {
        z += gap;
        const std::string name = "Score" + std::to_string(i);
        // Each platform its own colour, warmer as the multiplier rises.
        static const char* const kColors[] = {"#7ED957", "#3CC8F0", "#A77CFF", "#FF9A3C", "#FF5470"};
        platformObjects.push_back(Json{{"template", "course/ScorePlatform"},
                                       {"name", name},
                                       {"position", Vec(0, 0, z + 2)},
                                       {"overrides", Json{{"Ground", Json{{"components", Json::array({Json{
                                                                             {"type", "MeshRenderer"},
                                                                             {"material", Json{{"color", kColors[i % 5]}}}}})}}}}}});
        // Listed from the nearest platform outwards, by the path the nodes get under LevelEnd.
        scorePaths.push_back("LevelEnd/Platforms/" + name);
        const P2 c = at + ahead * (z + 2);
        // Platforms must stand in water, so one that reaches another island or a ramp is refused;
        // a finish that faces open sea avoids it.
        if (GroundAt(c)) Fail(place, "score platform " + std::to_string(i) + " lands on other land");
        // The platforms lie beyond the islands, so without this the water and the far islands
        // would be laid out too close.
        Extend(Rect{c, 3, 2, yaw});
        z += 4;
    }
    // The node turns with the finish, so all its children can be placed in the line's own frame.
    Json end{{"name", "LevelEnd"}, {"position", Vec(at.x, 0, at.z)}};
    if (yaw != 0) end["rotation"] = Vec(0, yaw, 0);
    end["components"] = Json::array(
        {Json{{"type", "LevelEnd"}, {"endPoint", "LevelEnd/EndPoint"}, {"stands", standPaths}, {"scoreEnds", scorePaths}}});
    end["children"] = Json::array(
        {Json{{"name", "EndPoint"}},
         Json{{"name", "FinishLine"},
              {"tag", "End"},
              {"components", Json::array({Json{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", Vec(width, 3, 0.6)},
                                               {"center", Vec(0, 1.5, 0)}}})}},
         Json{{"name", "Stands"}, {"children", podium}}, Json{{"name", "Platforms"}, {"children", platformObjects}},
         Json{{"name", "Podium"}, {"children", steps}}, FinishGate(width)});
    _objects.push_back(std::move(end));
    // The line, the run-out and the way out to the platforms stay clear.
    _gates.push_back({std::size_t(&island - _islands.data()), at});
    // Three areas: the line with the gate's pillars, the island behind it at the line's full
    // width, and a narrower way from the shore to the last platform.
    KeepClear(at - Turn({width / 2 + 1.5, 0}, yaw), at + Turn({width / 2 + 1.5, 0}, yaw), 2.5);
    KeepClear(at, at + ahead * (runOut + 1), width / 2 + 1.5);
    KeepClear(at + ahead * runOut, at + ahead * z, 5);
}

// Shortcuts: strips over a link's water, closed to robots unless they carry the bricks to pave
// them. A robot whose way the strip bars skirts it, finds it underfoot and, with the bricks,
// cuts straight across. The node's z scale is that brick need by the robots' rule, so the
// strip is sized through its collider, nav surface and visual, in units of that scale.
void Builder::PlaceShortCuts() {
    const Json& list = List(_course, "shortcuts", "");
    for (std::size_t n = 0; n < list.size(); ++n) {
        const std::string place = "shortcuts[" + std::to_string(n) + "]";
        const Json& j = list[n];
        Keys(j, place, {"link", "offset", "width"});
        const std::string name = Text(j, "link", place);
        const Link* link = nullptr;
        for (const Link& l : _links)
            if (l.name == name) link = &l;
        if (!link) Fail(place, "names a missing link \"" + name + "\"");
        // The water under the strip's own line: beside a lane's middle the shores of turned
        // islands lie nearer or further than at it.
        const double width = Positive(j, "width", place, 6);
        // The offset runs sideways in the lane's own frame, so it means the same whichever way the
        // link points.
        const P2 dir = Heading(link->lane.yaw), middle = link->lane.centre + Turn({Num(j, "offset", place, 0), 0}, link->lane.yaw);
        // How far the two shores are from the offset point. Each walk stops at twice the widest
        // gap, since beside the lane the line may miss an island altogether and would otherwise
        // never end.
        double back = 0, ahead = 0;
        while (!link->from->Contains(middle - dir * back) && back < 2 * kCourseMaxGap) back += kWalkStep;
        while (!link->to->Contains(middle + dir * ahead) && ahead < 2 * kCourseMaxGap) ahead += kWalkStep;
        if (back >= 2 * kCourseMaxGap || ahead >= 2 * kCourseMaxGap)
            Fail(place, "the strip at this offset meets no shore of link \"" + name + "\"");
        const double length = back + ahead;
        // The strip's middle lies between the shores it found: 4 back and 6 ahead make a strip 10
        // long, moved 1 ahead.
        const P2 at = middle + dir * ((ahead - back) / 2);
        const double scaleZ = ShortCutScaleFor(ShortCutBricksToPave(length));
        // The length is divided by the node's z scale, which multiplies it again in the scene: 10
        // units at a scale of 2 are written as 5. Without the division the strip would run over
        // the shores.
        const Json size = Vec(width, 1, length / scaleZ);
        // Set 0.05 above the lane, so that the two do not lie in one plane.
        Json o = Instance("course/ShortCut", "ShortCut" + std::to_string(n), at, 0.05, link->lane.yaw);
        o["scale"] = Vec(1, 1, scaleZ);
        o["components"] = Json::array({Json{{"type", "BoxCollider"}, {"size", size}}, Json{{"type", "NavSurface"}, {"size", size}}});
        o["overrides"] = Json{{"Strip", Json{{"scale", size}}}};
        _objects.push_back(std::move(o));
        KeepClear(at - dir * (length / 2 + 3), at + dir * (length / 2 + 3), width / 2 + 1);
    }
}

// Portals: a door on one island sends racers to an exit on another, facing the exit's way.
void Builder::PlacePortals() {
    const Json& list = List(_course, "portals", "");
    for (std::size_t n = 0; n < list.size(); ++n) {
        const std::string place = "portals[" + std::to_string(n) + "]";
        const Json& j = list[n];
        Keys(j, place, {"island", "at", "yaw", "exit"});
        const Island& from = IslandNamed(Text(j, "island", place), place);
        // Door and exit are each given in the frame of the island they stand on, and each yaw is
        // added to that island's.
        const P2 door = from.ToWorld(PointKey(j, "at", place, {0, 0}));
        if (!from.Contains(door)) Fail(place, "the door stands off " + from.place);
        if (!j.contains("exit")) Fail(place, "a portal needs an \"exit\"");
        const std::string where = place + " exit";
        const Json& e = j["exit"];
        Keys(e, where, {"island", "at", "yaw"});
        const Island& to = IslandNamed(Text(e, "island", where), where);
        const P2 exit = to.ToWorld(PointKey(e, "at", where, {0, 0}));
        if (!to.Contains(exit)) Fail(where, "the exit lies off " + to.place);
        const std::string name = "Portal" + std::to_string(n);
        Json o = Instance("course/Portal", name, door, from.height, from.yaw + Num(j, "yaw", place, 0));
        // The door finds its exit by name, so this must stay the name of the bare node made below.
        o["components"] = Json::array({Json{{"type", "PortalDoor"}, {"exit", name + "Exit"}}});
        _objects.push_back(std::move(o));
        Json out{{"name", name + "Exit"}, {"position", Vec(exit.x, to.height, exit.z)}};
        if (const double yaw = to.yaw + Num(e, "yaw", where, 0); yaw != 0) out["rotation"] = Vec(0, yaw, 0);
        _objects.push_back(std::move(out));
        KeepClear(door, 3);
        KeepClear(exit, 3);
        // A gate on either island, so that scenery also leaves free the ways to the door and
        // onward from the exit.
        _gates.push_back({std::size_t(&from - _islands.data()), door});
        _gates.push_back({std::size_t(&to - _islands.data()), exit});
    }
}

// Balls roll round a loop of waypoints given in one island's frame; the loop may leave that
// island over land or bridges, never over open water.
void Builder::PlaceBalls() {
    const Json& list = List(_course, "balls", "");
    for (std::size_t n = 0; n < list.size(); ++n) {
        const std::string place = "balls[" + std::to_string(n) + "]";
        const Json& j = list[n];
        Keys(j, place, {"island", "route", "speed"});
        const Island& frame = IslandNamed(Text(j, "island", place), place);
        const Json& route = List(j, "route", place);
        // With a single waypoint the loop would have no leg to roll along.
        if (route.size() < 2) Fail(place, "a route needs at least two waypoints");
        const std::string name = "Route" + std::to_string(n);
        Json points = Json::array(), paths = Json::array();
        Json first;
        for (std::size_t w = 0; w < route.size(); ++w) {
            const std::string where = place + " route[" + std::to_string(w) + "]";
            const P2 p = frame.ToWorld(Point(route[w], where, "a waypoint"));
            // Stays 0 for a waypoint on a bridge, which is right because links join shores at
            // height 0 only.
            double height = 0;
            if (!GroundAt(p, &height) && !Bridged(p)) Fail(where, "lies in the water off any island or bridge");
            const Json position = Vec(p.x, height + 0.9, p.z);
            // The remainder closes the loop: after the last of four waypoints, index 3, comes
            // index 0, so the leg back is kept clear as well.
            const P2 next = frame.ToWorld(Point(route[(w + 1) % route.size()], where, "a waypoint"));
            KeepClear(p, next, 2.5);
            // The ball is put where its route begins.
            if (w == 0) first = position;
            const std::string point = std::string("P").append(std::to_string(w));
            points.push_back(Json{{"name", point}, {"position", position}});
            paths.push_back(name + "/" + point);
        }
        // The route's node has no position of its own, so the points under it can carry world
        // positions.
        _objects.push_back(Json{{"name", name},
                                {"components", Json::array({Json{{"type", "LoopRoute"}, {"smoothRoute", true}, {"waypoints", paths}}})},
                                {"children", points}});
        Json ball{{"template", "course/Ball"}, {"name", "Ball" + std::to_string(n)}, {"position", first}};
        ball["components"] = Json::array({Json{{"type", "Fllow"}, {"route", name}, {"speed", Positive(j, "speed", place, 4)}}});
        _objects.push_back(std::move(ball));
    }
}

// One body of water under the whole course and well around it: whoever falls in is gone.
void Builder::PlaceWater() {
    constexpr double margin = 40;
    // Reads the bounds, so this must come after each step that widens them.
    const P2 centre = (_min + _max) * 0.5, size = _max - _min;
    Json water{{"template", "course/Water"}, {"name", "Water"}, {"position", Vec(centre.x, -0.8, centre.z)}};
    // The surface is a child and takes on this scale, so its own is a ratio: a course 100 wide
    // gives a body of 180 and a surface ratio of 200 / 90 = 2.22, which makes 400 units, or 150
    // beyond the course on each side.
    water["scale"] = Vec(size.x + 2 * margin, 3, size.z + 2 * margin);
    // The sea one sees reaches on to the far islands; only the body above is water to fall in.
    const double reach = 150;
    // Its surface lies just over the bottom of a laid brick, so bridges float in foam.
    water["overrides"] = Json{{"Surface", Json{{"position", Vec(0, 0.233, 0)}, {"scale", Vec((size.x / 2 + reach) / (size.x / 2 + margin), 0.02,
                                                             (size.z / 2 + reach) / (size.z / 2 + margin))}}}};
    _objects.push_back(std::move(water));
}

bool Builder::IsClear(P2 p, double more) const {
    for (const Clearance& c : _clear) {
        const P2 ab = c.b - c.a;
        const double len2 = ab.x * ab.x + ab.z * ab.z;
        // The nearest point of the stretch: 0 is its start and 1 its end. A single spot has no
        // length and stays at 0.
        const double t = len2 > 0 ? std::clamp(((p.x - c.a.x) * ab.x + (p.z - c.a.z) * ab.z) / len2, 0.0, 1.0) : 0.0;
        // The extra distance widens each area for this one question, as for trees, without storing
        // a second set.
        if (Length(p - (c.a + ab * t)) < c.radius + more) return false;
    }
    return true;
}

namespace {
// The pieces of scenery a course may place, and how often the builder picks each on land.
struct SceneryKind {
    // Also the template's name under course/, so a new kind needs a template of the same name.
    const char* name;
    double weight;
};
// The weights need not add up to anything round: here they make 11.5, so a pine comes up in 3 of
// 11.5 picks.
constexpr SceneryKind kScenery[] = {{"Tree", 2}, {"Pine", 3}, {"Bush", 1.5}, {"Flowers", 3}, {"Rock", 2}};

// A seed of the course's own: the scenes it makes, so each scene always looks the same.
std::uint64_t ScenerySeed(const Json& course, const std::string& source) {
    // The text of the scenes entry decides the seed, so moving an island keeps it; the source's
    // name is used only when that entry is absent.
    std::string key = source;
    if (auto it = course.find("scenes"); it != course.end()) key = it->dump();
    // Each byte is mixed in by xor and multiplication in 64 unsigned bits, where overflow wraps by
    // rule, so the same text gives the same seed everywhere.
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
    return h;
}
} // namespace

// Scenery: trees, bushes, flowers and rocks on the islands, rocks in the shallows and far
// islands on the horizon. Drawn from the course's own random source, away from every way
// racers run, stock up, wait or are sent, and with no collider or nav surface: the race and
// the robots' navigation are the same with it as without.
void Builder::PlaceScenery() {
    // Static and const, so that the references below can stand for an absent entry without a copy.
    static const Json none = Json::object();
    const Json& conf = _course.contains("scenery") ? _course["scenery"] : none;
    Keys(conf, "scenery", {"density", "farIslands"});
    const double density = Num(conf, "density", "scenery", 1);
    if (density < 0) Fail("scenery", "\"density\" cannot be below 0");
    const int farIslands = int(Num(conf, "farIslands", "scenery", 6));
    if (farIslands < 0) Fail("scenery", "\"farIslands\" cannot be below 0");
    // Racers cross each island between the places they come, go and turn.
    for (std::size_t a = 0; a < _gates.size(); ++a)
        for (std::size_t b = a + 1; b < _gates.size(); ++b)
            if (_gates[a].first == _gates[b].first) KeepClear(_gates[a].second, _gates[b].second, 2.2);
    // The camera's view over the grid.
    KeepClear(_startAt - _startFacing * 12, _startAt, 4);

    // All the draws below share this one sequence. Adding, removing or reordering a draw shifts
    // each one after it and so changes the look of existing courses.
    engine::Random random(ScenerySeed(_course, _source));
    Json scenery = Json::array();
    std::vector<P2> placed;
    const auto add = [&](const std::string& kind, P2 at, double y, double scale) {
        // The running count makes names unique over all kinds, as in Tree0 and Rock1.
        Json o{{"template", "course/" + kind}, {"name", kind + std::to_string(scenery.size())}, {"position", Vec(at.x, y, at.z)}};
        o["rotation"] = Vec(0, std::round(random.Range(0.0f, 360.0f)), 0);
        if (scale != 1) o["scale"] = Vec(scale, scale, scale);
        scenery.push_back(std::move(o));
        placed.push_back(at);
    };
    // Keeps a piece at least room away from each one placed so far and outside the areas racers
    // need.
    const auto roomy = [&](P2 p, double room, double more = 0) {
        for (P2 q : placed)
            if (Length(p - q) < room) return false;
        return IsClear(p, more);
    };
    const auto pick = [&] {
        double total = 0;
        for (const SceneryKind& k : kScenery) total += k.weight;
        // Takes the weights off a random amount until nothing is left: 4 less 2 for Tree leaves 2,
        // less 3 for Pine falls below 0, so it is a pine. The first kind stands in should rounding
        // leave a remainder.
        double r = random.Range(0.0f, float(total));
        for (const SceneryKind& k : kScenery)
            if ((r -= k.weight) <= 0) return k.name;
        return kScenery[0].name;
    };
    const Json& islands = _course["islands"];
    for (std::size_t n = 0; n < _islands.size(); ++n) {
        const Island& island = _islands[n];
        const std::string place = island.place + " scenery";
        const Json& own = islands[n].contains("scenery") ? islands[n]["scenery"] : none;
        Keys(own, place, {"density", "add"});
        // An island's own density replaces the course's; the two are not multiplied.
        const double islandDensity = Num(own, "density", place, density);
        if (islandDensity < 0) Fail(place, "\"density\" cannot be below 0");
        const Json& extra = List(own, "add", place);
        // Pieces named in the course stand where they are written, with no test for room or
        // clearance, but they join the placed list, so random pieces keep their distance. Their
        // turn is still drawn at random.
        for (std::size_t e = 0; e < extra.size(); ++e) {
            const std::string where = place + " add[" + std::to_string(e) + "]";
            const Json& p = extra[e];
            if (!p.is_array() || p.size() != 3 || !p[0].is_string()) Fail(where, "a piece is [kind, x, z]");
            const std::string kind = p[0].get<std::string>();
            bool known = false;
            for (const SceneryKind& k : kScenery) known |= kind == k.name;
            if (!known) Fail(where, "unknown scenery \"" + kind + "\" (Tree, Pine, Bush, Flowers or Rock)");
            const P2 at = island.ToWorld(Point(Json::array({p[1], p[2]}), where, "a piece's place"));
            if (!island.Contains(at)) Fail(where, "stands off the island");
            add(kind, at, island.height, 1);
        }
        for (const Rect& r : island.rects) {
            // Too narrow for the insets used below, which would leave hardly any range to draw
            // from.
            if (r.halfW < 1.5 || r.halfL < 1.5) continue;
            // Mostly along the edges, where nobody runs and the beach frames them.
            const int count = std::min(10, int(std::round(4 * r.halfW * r.halfL / 80 * islandDensity)));
            // A rectangle of 20 by 16 at density 1 asks for 320 / 80 = 4 pieces and gets at most
            // 48 tries. The bound ends the loop on crowded land, which then simply holds fewer.
            for (int made = 0, tries = 0; made < count && tries < count * 12; ++tries) {
                // Both draws stand in braces, which fixes x before z; as arguments of a call their
                // order would be open and so would the scene.
                P2 local{random.Range(float(-r.halfW + 0.9), float(r.halfW - 0.9)), random.Range(float(-r.halfL + 0.9), float(r.halfL - 0.9))};
                // About seven in ten are moved to a strip 0.9 to 2.6 in from a side, keeping the
                // side of the middle they were drawn on.
                if (random.Value() < 0.7) {
                    const double in = random.Range(0.9f, 2.6f);
                    if (random.Value() < 0.5) local.x = (local.x < 0 ? -1 : 1) * (r.halfW - in);
                    else local.z = (local.z < 0 ? -1 : 1) * (r.halfL - in);
                }
                const P2 at = r.centre + Turn(local, r.yaw);
                // Tested against the whole island, since a spot within this rectangle's inset may
                // still fail the margin by its edges.
                if (!island.Contains(at, 0.8) || !roomy(at, 2.2)) continue;
                std::string kind = pick();
                // Trees stand further from the ways, where they hide nobody from the camera.
                const bool tall = kind == "Tree" || kind == "Pine";
                // Tall pieces need a rectangle of at least 160 square units, 3 units more
                // clearance than the rest and 16 units to the start.
                if (tall && (r.halfW * r.halfL < 40 || !IsClear(at, 3) || Length(at - _startAt) < 16)) {
                    // On an odd count the try is dropped and on an even one flowers take the
                    // tree's place, so small islands are not covered in flowers alone.
                    if (made % 2) continue;
                    kind = "Flowers";
                }
                add(kind, at, island.height, random.Range(0.8f, 1.2f));
                ++made;
            }
            // A few rocks in the shallows off the beach.
            const int rocks = int(std::round((r.halfW + r.halfL) / 22 * islandDensity));
            // The rectangle of 20 by 16 asks for 18 / 22, rounded to 1 rock, with the same bound
            // on tries.
            for (int made = 0, tries = 0; made < rocks && tries < rocks * 12; ++tries) {
                const double out = random.Range(0.6f, 1.8f);
                P2 local{random.Range(float(-r.halfW), float(r.halfW)), random.Range(float(-r.halfL), float(r.halfL))};
                // Pushed out past one side by 0.6 to 1.8 units, while the other coordinate stays
                // within the rectangle's length.
                if (random.Value() < 0.5) local.x = (local.x < 0 ? -1 : 1) * (r.halfW + out);
                else local.z = (local.z < 0 ? -1 : 1) * (r.halfL + out);
                const P2 at = r.centre + Turn(local, r.yaw);
                // Off this rectangle may still be on another part, a ramp or a lane, so all three
                // are ruled out.
                if (GroundAt(at) || Bridged(at) || !roomy(at, 2.5)) continue;
                add("Rock", at, -0.3, random.Range(0.7f, 1.3f));
                ++made;
            }
        }
    }
    // Drawn after everything else, so a change to the number of far islands leaves the scenery on
    // land as it was.
    PlaceFarIslands(scenery, random, farIslands);
    if (!scenery.empty()) _objects.push_back(Json{{"name", "Scenery"}, {"children", std::move(scenery)}});
}

// Far islands round the course over the open sea, spaced evenly along a ring beyond its
// bounds so the sides of a long course get theirs as well as its ends.
void Builder::PlaceFarIslands(Json& scenery, engine::Random& random, int count) {
    const P2 centre = (_min + _max) * 0.5, half = (_max - _min) * 0.5;
    // The ring is a rectangle 45 units outside the bounds. A course of 100 by 200 has hx = 95 and
    // hz = 145 and so a way round of 960; six islands lie 160 apart, each shifted along it by up
    // to 32.
    const double out = 45, hx = half.x + out, hz = half.z + out, perimeter = 4 * (hx + hz);
    const double start = random.Range(0.0f, float(perimeter));
    for (int k = 0; k < count; ++k) {
        // Walk the ring's edges to the k-th spot: right side, far end, left side, near end.
        double d = std::fmod(start + (k + random.Range(-0.2f, 0.2f)) * perimeter / count + perimeter, perimeter);
        P2 at;
        // Each failed test takes the side just passed off d. With the numbers above, d = 300 is
        // past the right side's 290, so 10 remain on the far end and the spot is (85, 145).
        if (d < 2 * hz) at = {hx, -hz + d};
        else if ((d -= 2 * hz) < 2 * hx) at = {hx - d, hz};
        else if ((d -= 2 * hx) < 2 * hz) at = {-hx, hz - d};
        else at = {-hx + (d - 2 * hz), -hz};
        // Up to 10 units of shift each way break the straight edge of the ring; the ring's
        // distance keeps them off the course all the same.
        at = centre + at + P2{random.Range(-10.0f, 10.0f), random.Range(-10.0f, 10.0f)};
        const double s = random.Range(0.6f, 1.15f);
        scenery.push_back(Json{{"template", "course/FarIsland"},
                               {"name", "FarIsland" + std::to_string(k)},
                               {"position", Vec(at.x, -0.3, at.z)},
                               {"rotation", Vec(0, std::round(random.Range(0.0f, 360.0f)), 0)},
                               {"scale", Vec(s, s * random.Range(0.8f, 1.3f), s)}});
    }
}

Json Builder::Build() {
    // Checked before anything is built. The about entry is allowed but read by no step, and scenes
    // serves only for the scenery's seed.
    Keys(_course, "", {"scenes", "about", "angularSpeed", "islands", "ramps", "links", "shortcuts", "portals", "balls", "start",
                       "finish", "scenery"});
    Json head = Json::array();
    head.push_back(Json{{"name", "GameMgr"},
                        {"components", Json::array({Json{{"type", "GameMgr"}, {"roleAngularSpeed", Num(_course, "angularSpeed", "", 360)}},
                                                    Json{{"type", "UIMgr"}}, Json{{"type", "AudioMgr"}}})}});
    head.push_back(Json{{"name", "Canvas"}, {"layer", "UI"}, {"components", Json::array({Json{{"type", "Canvas"}}})}});
    // The order matters: ramps and links need the islands, the podium needs the slot count from
    // the start, and scenery needs the start's place and all clearances. Water follows the last
    // step that widens the bounds.
    ReadIslands();
    ReadRamps();
    ReadLinks();
    PlaceStart();
    PlaceFinish();
    PlaceShortCuts();
    PlacePortals();
    PlaceBalls();
    PlaceWater();
    PlaceScenery();
    // The camera the camera director moves, behind the grid; the sun with its sky light.
    const P2 camera = _startAt - _startFacing * 8;
    Json out = Json::array();
    out.push_back(Json{{"template", "course/Camera"}, {"name", "Main Camera"}, {"position", Vec(camera.x, 8, camera.z)},
                       {"components", Json::array({Json{{"type", "CameraMgr"}}})}});
    out.push_back(Json{{"template", "course/Sun"}, {"name", "Sun"}});
    // The managers and the canvas go in ahead of the course, and the course's objects follow in
    // the order they were built. Moving them out leaves the builder empty.
    for (auto& o : head) out.push_back(std::move(o));
    for (auto& o : _objects) out.push_back(std::move(o));
    return Json{{"objects", out}};
}

} // namespace

Json BuildScene(const Json& course, const std::string& source) {
    // Caught here so that the failure speaks of the whole course; the check in Keys could name no
    // place for it.
    if (!course.is_object()) throw CourseFailure(source + ": a course is a JSON object");
    return Builder(course, source).Build();
}
