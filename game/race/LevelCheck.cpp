/*
 * Collects a level scene's problems as readable strings, carrying on after one is found so that a
 * single run can report several. CheckLevel looks up the grid and the finish and, given a
 * navigation mesh, tries a path from each slot; CheckCourse starts from that list and appends what
 * four further checks find. A scene without a GameMgr gives an empty list, the same answer as a
 * sound level.
 */
#include "game/race/LevelCheck.h"

#include "engine/base/Text.h"
#include "engine/nav/NavigationSystem.h"
#include "game/race/GameMgr.h"
#include "game/race/LevelEnd.h"
#include "game/race/LevelStart.h"
#include "game/race/SceneSearch.h"
#include "game/racers/RobotNavState.h"

std::vector<std::string> CheckLevel(engine::Scene& scene, const engine::NavigationSystem* nav) {
    std::vector<std::string> problems;
    if (!FindAnywhere<GameMgr>(scene)) return problems;

    // Stays empty when the grid is missing, so the podium comparison and the path loop below add
    // no follow-on problems.
    std::vector<engine::GameObject*> slots;
    LevelStart* start = FindAnywhere<LevelStart>(scene);
    if (!start) {
        problems.push_back("no start grid (LevelStart)");
    } else if (start->transform().Find("Stands")) {
        slots = GridSlots(*start);
        if (slots.size() < 2) problems.push_back(engine::Cat("the start grid has ", slots.size(), " slot(s); a race needs at least 2"));
    } else {
        problems.push_back("the start grid has no \"Stands\" child");
    }

    LevelEnd* end = FindAnywhere<LevelEnd>(scene);
    if (!end) {
        problems.push_back("no finish (LevelEnd)");
    } else {
        if (!end->endPoint) problems.push_back("the finish has no end point");
        std::size_t stands = 0;
        // Only set handles count: four entries with one null make 3 stands, too few for 4 slots.
        for (const auto& s : end->stands) stands += s ? 1 : 0;
        if (stands < slots.size())
            problems.push_back(engine::Cat("the finish has ", stands, " podium stand(s) for up to ", slots.size(), " racers"));
    }

    if (nav && end && end->endPoint && !slots.empty()) {
        const engine::Vec3 goal = end->endPoint->transform().Position();
        for (engine::GameObject* slot : slots) {
            const engine::Vec3 p = slot->transform().Position();
            engine::NavPath path;
            const auto hit = nav->FindNearest(p, kRobotCourseAreas);
            // Measured in x and z alone, so a height difference between slot and mesh is not held
            // against the slot.
            if (!hit || glm::distance(engine::Vec2(hit->position.x, hit->position.z), engine::Vec2(p.x, p.z)) > 1.0f)
                problems.push_back("no navigation mesh under start slot \"" + slot->Name() + "\"");
            else if (!nav->CalculatePath(p, goal, kRobotCourseAreas, path) || path.status != engine::NavPathStatus::Complete)
                problems.push_back("no path over the course from start slot \"" + slot->Name() + "\" to the end point");
        }
    }
    return problems;
}

std::vector<std::string> CheckCourse(engine::Scene& scene, const engine::NavigationSystem& nav) {
    std::vector<std::string> problems = CheckLevel(scene, &nav);
    // An empty list from CheckLevel can mean a sound level or no controller at all, so the
    // controller is looked up again.
    if (!FindAnywhere<GameMgr>(scene)) return problems;
    // The unary plus turns each lambda into a plain function pointer, giving all four entries the
    // one type the braced list needs.
    for (auto check : {+[](engine::Scene& s, const engine::NavigationSystem&) { return CheckShortCuts(s); },
                       +[](engine::Scene& s, const engine::NavigationSystem&) { return CheckWaterCrossings(s); },
                       &CheckCourseReach, &CheckShortCutStrips})
        for (std::string& p : check(scene, nav)) problems.push_back(std::move(p));
    return problems;
}
