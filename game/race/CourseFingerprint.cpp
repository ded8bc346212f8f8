/*
 * Describes a scene's course as two texts, so that courses can be compared as strings. SignCourse
 * builds both: the exact one lists the placed things with rounded poses, and the rough one follows
 * the shortest way through the course graph, noting water, turns, portals and land areas.
 * SameCourses then compares each scene's texts with those of the scenes before it. Rounding
 * decides what counts as equal, so changing a step changes which scenes match.
 */
#include "game/race/CourseFingerprint.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/base/Text.h"
#include "engine/nav/NavSurface.h"
#include "engine/physics/BoxCollider.h"
#include "game/level/BrickMaker.h"
#include "game/level/Fllow.h"
#include "game/race/CourseGraph.h"
#include "game/race/SceneSearch.h"
#include "game/racers/LevelProps.h"

namespace {

// Snaps to the nearest multiple of step: 3.3 with a step of 0.5 is 6.6 steps, rounded to 7, which
// gives 3.5.
std::string Rounded(double v, double step) {
    double r = std::round(v / step) * step;
    // Negative zero compares equal to zero, so this replaces it; otherwise -0.1 and 0.1 would
    // round to different texts.
    if (r == 0) r = 0; // no "-0"
    char text[32];
    std::snprintf(text, sizeof text, "%g", r);
    return text;
}

// Only the turn about y is written, so things that differ just in pitch or roll read the same.
std::string Place(const engine::Transform& t) {
    const engine::Vec3 p = t.Position();
    const engine::Vec3 turn = t.EulerAngles();
    return Rounded(p.x, 0.5) + "," + Rounded(p.y, 0.5) + "," + Rounded(p.z, 0.5) + " turned " + Rounded(turn.y, 1);
}

std::string Size(const engine::Vec3& s) { return Rounded(s.x, 0.5) + "x" + Rounded(s.y, 0.5) + "x" + Rounded(s.z, 0.5); }

} // namespace

CourseSignature SignCourse(engine::Scene& scene) {
    const CourseGraph graph = BuildCourseGraph(scene);
    std::vector<std::string> lines;
    for (const LandPiece& piece : graph.pieces) {
        // Relies on each land piece of the graph carrying a BoxCollider, as the pointer is used
        // without a test.
        const auto* box = piece.object->GetComponent<engine::BoxCollider>();
        lines.push_back("ground " + Place(piece.object->transform()) + " " + Size(box->size()));
    }
    for (std::size_t i = 0; i < scene.RootCount(); ++i)
        for (engine::GameObject* o : engine::ActiveInHierarchyDepthFirst(*scene.GetRoot(i)))
            if (o->Name().rfind("Lane", 0) == 0)
                if (auto* surface = o->GetComponent<engine::NavSurface>())
                    lines.push_back("lane " + Place(o->transform()) + " " + Size(surface->size));
    // The z scale is kept to a hundredth, far finer than the places, because the stack a shortcut
    // needs is worked out from it. A shortcut without a surface gets size zero.
    for (ShortCut* c : FindAll<ShortCut>(scene)) {
        const auto* surface = c->gameObject().GetComponent<engine::NavSurface>();
        lines.push_back("shortcut " + Place(c->transform()) + " " + Size(surface ? surface->size : engine::Vec3(0)) + " need " +
                        Rounded(c->transform().LocalScale().z, 0.01));
    }
    for (BrickMaker* c : FindAll<BrickMaker>(scene))
        lines.push_back("spawner " + Place(c->transform()) + " bricks " + std::to_string(BricksOn(c->gameObject())));
    for (Shoes* c : FindAll<Shoes>(scene)) lines.push_back("shoes " + Place(c->transform()));
    for (Cloud* c : FindAll<Cloud>(scene)) lines.push_back("cloud " + Place(c->transform()));
    for (BrickBuff* c : FindAll<BrickBuff>(scene)) lines.push_back("brick buff " + Place(c->transform()));
    for (PortalDoor* c : FindAll<PortalDoor>(scene))
        lines.push_back("portal " + Place(c->transform()) + " to " + (c->exit ? Place(c->exit->transform()) : "nowhere"));
    for (Fllow* c : FindAll<Fllow>(scene)) lines.push_back("ball " + Place(c->transform()));
    // Sorting makes the text independent of the order of objects in the scene. Equal lines are
    // kept, so two things in one place still differ from one.
    std::sort(lines.begin(), lines.end());
    CourseSignature signature;
    for (const std::string& line : lines) signature.course += line + "\n";

    // Sums the footprints by land mass, so a mass built from many pieces reads like one built from
    // a few of the same total area.
    std::vector<float> massArea(std::size_t(graph.massCount), 0);
    for (const LandPiece& piece : graph.pieces) massArea[std::size_t(piece.mass)] += piece.footprint.Area();
    signature.shape = engine::Cat(graph.massCount, " land masses; the way:");
    // A zero heading means no water has been crossed yet, which makes the first turn 0; from is -1
    // until the first step has been taken.
    engine::Vec2 heading(0);
    int from = -1;
    for (const CourseGraph::Step& step : graph.ShortestWay()) {
        if (step.crossing >= 0) {
            const Crossing& c = graph.crossings[std::size_t(step.crossing)];
            // Points the crossing the way it is travelled, since its ends may be stored in either
            // order.
            const engine::Vec2 d = c.masses[0] == from ? c.ends[1] - c.ends[0] : c.ends[0] - c.ends[1];
            // The signed angle between two crossings, from their cross and dot products: heading
            // (0, 10) followed by (10, 0) gives -100 and 0, so -90 degrees. A portal leaves the
            // heading alone, so the next turn is measured from the last water.
            const double turn = heading == engine::Vec2(0) ? 0
                                                           : glm::degrees(std::atan2(heading.x * d.y - heading.y * d.x,
                                                                                     glm::dot(heading, d)));
            signature.shape += " water " + Rounded(c.water, 1) + " turn " + Rounded(turn, 45);
            heading = d;
        } else if (from >= 0) {
            signature.shape += " portal";
        }
        // Areas go to the nearest ten, so 134 and 128 both read 130 and small changes in the land
        // do not make a new shape.
        signature.shape += " land " + Rounded(massArea[std::size_t(step.mass)], 10);
        from = step.mass;
    }
    return signature;
}

// Reports at most one problem per scene, and looks at the shape only when no earlier course is
// equal. Of three equal scenes, the second and third both name the first.
std::vector<std::string> SameCourses(const std::vector<std::pair<std::string, CourseSignature>>& scenes) {
    std::vector<std::string> problems;
    for (std::size_t i = 0; i < scenes.size(); ++i) {
        // Finds the first earlier scene with an equal field; returning i itself means there is
        // none, which is why the callers test for less than i.
        const auto same = [&](auto field) {
            for (std::size_t j = 0; j < i; ++j)
                if (scenes[j].second.*field == scenes[i].second.*field) return j;
            return i;
        };
        const std::string& name = scenes[i].first;
        if (std::size_t j = same(&CourseSignature::course); j < i)
            problems.push_back(engine::Cat("scene \"", name, "\" is the same course as scene \"", scenes[j].first, "\""));
        else if (std::size_t k = same(&CourseSignature::shape); k < i)
            problems.push_back(engine::Cat("scene \"", name, "\" has the same shape as scene \"", scenes[k].first,
                                           "\" (", scenes[i].second.shape, ")"));
    }
    return problems;
}
