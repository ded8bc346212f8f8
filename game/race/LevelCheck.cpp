#include "game/race/LevelCheck.h"

#include "engine/base/Text.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/scene/Hierarchy.h"
#include "engine/scene/Scene.h"
#include "game/race/GameMgr.h"
#include "game/race/LevelEnd.h"
#include "game/race/LevelStart.h"
#include "game/level/BrickMaker.h"
#include "game/racers/LevelProps.h"
#include "game/racers/RobotNavState.h"
#include "game/racers/ShortCutNeed.h"

namespace {

template <class T>
T* FindAnywhere(engine::Scene& scene) {
    // The scene may not be open yet, so look through the objects, not the running components.
    for (std::size_t i = 0; i < scene.RootCount(); ++i)
        if (T* found = scene.GetRoot(i)->GetComponentInChildren<T>(true)) return found;
    return nullptr;
}

template <class T>
std::vector<T*> FindAll(engine::Scene& scene) {
    std::vector<T*> found;
    for (std::size_t i = 0; i < scene.RootCount(); ++i)
        for (engine::GameObject* o : engine::ActiveInHierarchyDepthFirst(*scene.GetRoot(i)))
            if (T* c = o->GetComponent<T>()) found.push_back(c);
    return found;
}

} // namespace

// A robot reaches a shortcut with at most the bricks that lie on the course before it (nearer
// the start, that is farther from the end point), twice as many with a brick buff on the way.
std::vector<std::string> CheckShortCuts(engine::Scene& scene) {
    std::vector<std::string> problems;
    LevelEnd* end = FindAnywhere<LevelEnd>(scene);
    if (!end || !end->endPoint) return problems;
    const engine::Vec3 goal = end->endPoint->transform().Position();
    const auto farther = [&](const engine::Transform& t, float than) { return glm::distance(t.Position(), goal) > than; };
    for (ShortCut* shortCut : FindAll<ShortCut>(scene)) {
        const engine::Transform& node = shortCut->transform();
        const float here = glm::distance(node.Position(), goal);
        int bricks = 0;
        for (BrickMaker* maker : FindAll<BrickMaker>(scene))
            if (farther(maker->transform(), here))
                for (engine::GameObject* o : engine::ActiveInHierarchyDepthFirst(maker->gameObject()))
                    bricks += o->CompareTag("Brick") ? 1 : 0;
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
