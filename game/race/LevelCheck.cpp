#include "game/race/LevelCheck.h"

#include "engine/base/Text.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/scene/Hierarchy.h"
#include "engine/scene/Scene.h"
#include "game/race/GameMgr.h"
#include "game/race/LevelEnd.h"
#include "game/race/LevelStart.h"
#include "game/racers/RobotNavState.h"

namespace {

template <class T>
T* FindAnywhere(engine::Scene& scene) {
    // The scene may not be open yet, so look through the objects, not the running components.
    for (std::size_t i = 0; i < scene.RootCount(); ++i)
        if (T* found = scene.GetRoot(i)->GetComponentInChildren<T>(true)) return found;
    return nullptr;
}


} // namespace

std::vector<std::string> CheckLevel(engine::Scene& scene, const engine::NavigationSystem* nav) {
    std::vector<std::string> problems;
    if (!FindAnywhere<GameMgr>(scene)) return problems;

    std::vector<engine::GameObject*> slots;
    LevelStart* start = FindAnywhere<LevelStart>(scene);
    if (!start) {
        problems.push_back("no start grid (LevelStart)");
    } else if (engine::Transform* stands = start->transform().Find("Stands")) {
        for (engine::GameObject* o : engine::ActiveInHierarchyDepthFirst(stands->gameObject()))
            if (o->Name() != "Stands") slots.push_back(o); // the grid's own rule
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
        for (const auto& s : end->stands) stands += s ? 1 : 0;
        if (stands < slots.size())
            problems.push_back(engine::Cat("the finish has ", stands, " podium stand(s) for up to ", slots.size(), " racers"));
    }

    if (nav && end && end->endPoint && !slots.empty()) {
        const engine::Vec3 goal = end->endPoint->transform().Position();
        const std::uint32_t course = engine::NavAreaBit(RoleNavArea::AREA_ROAD);
        for (engine::GameObject* slot : slots) {
            const engine::Vec3 p = slot->transform().Position();
            engine::NavPath path;
            const auto hit = nav->FindNearest(p, course);
            if (!hit || glm::distance(engine::Vec2(hit->position.x, hit->position.z), engine::Vec2(p.x, p.z)) > 1.0f)
                problems.push_back("no navigation mesh under start slot \"" + slot->Name() + "\"");
            else if (!nav->CalculatePath(p, goal, course, path))
                problems.push_back("no path over the course from start slot \"" + slot->Name() + "\" to the end point");
        }
    }
    return problems;
}
