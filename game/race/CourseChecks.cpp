// The level checks that read the course: its water crossings, what lies on it, its shortcuts.
#include <cstdio>

#include "engine/base/Text.h"
#include "engine/nav/NavSurface.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/BoxCollider.h"
#include "game/level/BrickMaker.h"
#include "game/race/CourseGraph.h"
#include "game/race/LevelCheck.h"
#include "game/race/LevelEnd.h"
#include "game/race/SceneSearch.h"
#include "game/racers/LevelProps.h"
#include "game/racers/PavingNeed.h"
#include "game/racers/RobotNavState.h"
#include "game/racers/ShortCutNeed.h"

namespace {

// Drops the height, so distances and land mass lookups work on the ground plane.
engine::Vec2 Flat(const engine::Vec3& p) { return {p.x, p.z}; }

std::string Tenths(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

// Within a unit of the mesh sideways, as the grid slots must be.
bool OnMesh(const engine::NavigationSystem& nav, const engine::Vec3& p, std::uint32_t areas) {
    // Height is left out of the distance. A nearest point 0.6 away in x and 0.9 in z is about 1.08
    // off, and so does not count.
    const auto hit = nav.FindNearest(p, areas);
    return hit && glm::distance(Flat(hit->position), Flat(p)) <= 1.0f;
}

// Success of the call is not enough: a path with any status but Complete counts as not reaching.
bool PathReaches(const engine::NavigationSystem& nav, const engine::Vec3& from, const engine::Vec3& to, std::uint32_t areas) {
    engine::NavPath path;
    return nav.CalculatePath(from, to, areas, path) && path.status == engine::NavPathStatus::Complete;
}

} // namespace

// A robot reaches a shortcut with at most the bricks that lie on the course before it (nearer
// the start, that is farther from the end point), twice as many with a brick buff on the way.
std::vector<std::string> CheckShortCuts(engine::Scene& scene) {
    // Stays empty when the level has no end point, since "before the shortcut" is judged by
    // distance to it.
    std::vector<std::string> problems;
    LevelEnd* end = FindAnywhere<LevelEnd>(scene);
    if (!end || !end->endPoint) return problems;
    const engine::Vec3 goal = end->endPoint->transform().Position();
    // Compares straight-line distances, not road lengths, so on a winding course "before" means
    // farther from the end point as the crow flies.
    const auto farther = [&](const engine::Transform& t, float than) { return glm::distance(t.Position(), goal) > than; };
    for (ShortCut* shortCut : FindAll<ShortCut>(scene)) {
        const engine::Transform& node = shortCut->transform();
        const float here = glm::distance(node.Position(), goal);
        int bricks = 0;
        for (BrickMaker* maker : FindAll<BrickMaker>(scene))
            if (farther(maker->transform(), here)) bricks += BricksOn(maker->gameObject());
        // One buff is enough, and the loop stops there, so several buffs still only double the
        // count. Spawners holding 30 bricks in total give at most 60.
        for (BrickBuff* buff : FindAll<BrickBuff>(scene))
            if (farther(buff->transform(), here)) {
                bricks *= 2;
                break;
            }
        const int need = ShortCutLeastStack(node.LocalScale().z);
        if (need > bricks)
            problems.push_back(engine::Cat("shortcut \"", shortCut->gameObject().Name(), "\" needs a stack of ", need,
                                           " bricks (its z scale is ", node.LocalScale().z, ") but at most ", bricks,
                                           " lie on the course before it: no robot could ever take it"));
    }
    return problems;
}

// Starts from the problems found while building the graph, then checks the brick supply of each
// crossing on a way: the bricks on the land masses that Reachable marks for it must cover what
// paving its water takes.
std::vector<std::string> CheckWaterCrossings(engine::Scene& scene) {
    const CourseGraph graph = BuildCourseGraph(scene);
    std::vector<std::string> problems = graph.problems;
    std::vector<std::pair<int, int>> spawners; // land mass, bricks
    // The land mass is looked up once per spawner here, so the loop over crossings below only has
    // to add up counts.
    for (BrickMaker* maker : FindAll<BrickMaker>(scene))
        spawners.emplace_back(graph.MassAt(Flat(maker->transform().Position()), CourseGraph::kShoreTolerance),
                              BricksOn(maker->gameObject()));
    const std::vector<bool> onAWay = graph.CrossingsOnAWay();
    for (std::size_t c = 0; c < graph.crossings.size(); ++c) {
        // Crossings that CrossingsOnAWay does not mark are not held to the brick count.
        if (!onAWay[c]) continue;
        const Crossing& crossing = graph.crossings[c];
        const std::vector<bool> before = graph.Reachable(int(c));
        int bricks = 0;
        // The sign test must precede the indexing, because a spawner on no land mass has a
        // negative index; its bricks count for nothing. With masses 0 and 1 marked, spawners of 12
        // and 8 bricks on them and one of 20 on mass 2, the sum is 20.
        for (auto [mass, count] : spawners) bricks += mass >= 0 && before[std::size_t(mass)] ? count : 0;
        const int need = PavingBricksToPave(crossing.water);
        if (need > bricks)
            problems.push_back(engine::Cat(crossing.lane->Name(), " (", Tenths(crossing.water), " units of water) needs ",
                                           need, " bricks but only ", bricks, " can be gathered before it"));
    }
    return problems;
}

// Tests the spawners, props and portal doors against the mesh, planning paths from the first grid
// slot, which stands for the whole grid.
std::vector<std::string> CheckCourseReach(engine::Scene& scene, const engine::NavigationSystem& nav) {
    std::vector<std::string> problems;
    LevelStart* start = FindAnywhere<LevelStart>(scene);
    const std::vector<engine::GameObject*> slots = start ? GridSlots(*start) : std::vector<engine::GameObject*>{};
    // From a slot off the mesh the path tests would tell nothing about the things themselves, so
    // they are not run. The empty test comes first because slots[0] needs an element.
    if (slots.empty() || !OnMesh(nav, slots[0]->transform().Position(), kRobotCourseAreas)) return problems; // CheckLevel says
    const engine::Vec3 grid = slots[0]->transform().Position();
    // Tests the place before the path, so a thing off the mesh yields one problem, not a second
    // one about its path as well.
    const auto check = [&](const char* kind, engine::Component& thing) {
        const engine::Vec3 p = thing.transform().Position();
        const std::string name = thing.gameObject().Name();
        if (!OnMesh(nav, p, kRobotCourseAreas))
            problems.push_back(engine::Cat(kind, " \"", name, "\" is not on the navigation mesh"));
        else if (!PathReaches(nav, grid, p, kRobotCourseAreas))
            problems.push_back(engine::Cat(kind, " \"", name, "\" cannot be reached from the start grid over the course"));
    };
    for (BrickMaker* c : FindAll<BrickMaker>(scene)) check("spawner", *c);
    for (Shoes* c : FindAll<Shoes>(scene)) check("prop", *c);
    for (Cloud* c : FindAll<Cloud>(scene)) check("prop", *c);
    for (BrickBuff* c : FindAll<BrickBuff>(scene)) check("prop", *c);
    for (PortalDoor* door : FindAll<PortalDoor>(scene)) {
        check("portal door", *door);
        // An exit only has to lie on the mesh; no path from the grid is asked of it, since a racer
        // gets there through the door. A door without an exit is passed over here.
        if (engine::GameObject* exit = door->exit.Get(); exit && !OnMesh(nav, exit->transform().Position(), kRobotCourseAreas))
            problems.push_back(engine::Cat("the exit of portal \"", door->gameObject().Name(), "\" is not on the navigation mesh"));
    }
    return problems;
}

// Makes two independent tests of each shortcut: its box must bridge water between two land masses,
// and its middle must be on the strip area of the mesh with a complete path to the end point.
std::vector<std::string> CheckShortCutStrips(engine::Scene& scene, const engine::NavigationSystem& nav) {
    std::vector<std::string> problems;
    const CourseGraph graph = BuildCourseGraph(scene);
    LevelEnd* end = FindAnywhere<LevelEnd>(scene);
    constexpr std::uint32_t strip = engine::NavAreaBit(RoleNavArea::AREA_SHORTCUT);
    for (ShortCut* shortCut : FindAll<ShortCut>(scene)) {
        const engine::Transform& node = shortCut->transform();
        const std::string& name = shortCut->gameObject().Name();
        // Only a surface described by its own centre and size can be measured this way; one that
        // uses a mesh skips the water test.
        if (auto* surface = shortCut->gameObject().GetComponent<engine::NavSurface>(); surface && !surface->useMesh) {
            const auto ends = LengthwiseEnds(node, surface->center, surface->size);
            const int a = graph.MassAt(ends[0], CourseGraph::kShoreTolerance);
            const int b = graph.MassAt(ends[1], CourseGraph::kShoreTolerance);
            // Each end must touch land, the two must be different masses, and the midpoint must be
            // off land. The ends get the shore tolerance, but the midpoint gets none, so land
            // merely near the middle does not count against it.
            if (a < 0 || b < 0 || a == b || graph.MassAt((ends[0] + ends[1]) * 0.5f, 0) >= 0)
                problems.push_back(engine::Cat("shortcut \"", name, "\" does not lie over water between two land masses"));
        }
        // The mesh tests below are skipped without an end point, while the water test above has
        // already run.
        if (!end || !end->endPoint) continue;
        const engine::Vec3 middle = node.Position();
        // The order matters: the branch below dereferences FindNearest for the same point and
        // area, which relies on OnMesh having found a hit. The path may use the course areas as
        // well as the strip, because it has to leave the shortcut to reach the end.
        if (!OnMesh(nav, middle, strip))
            problems.push_back(engine::Cat("shortcut \"", name, "\" is not on the navigation mesh"));
        else if (!PathReaches(nav, nav.FindNearest(middle, strip)->position, end->endPoint->transform().Position(),
                              kRobotCourseAreas | strip))
            problems.push_back(engine::Cat("a robot entering shortcut \"", name, "\" cannot reach the end point from it"));
    }
    return problems;
}
