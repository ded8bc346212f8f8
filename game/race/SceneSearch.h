#pragma once
// Looks through a scene's objects for the level checks; the scene may not be open yet, so
// these walk the objects, not the running components.
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/Hierarchy.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "game/race/LevelStart.h"

template <class T>
T* FindAnywhere(engine::Scene& scene) {
    for (std::size_t i = 0; i < scene.RootCount(); ++i)
        if (T* found = scene.GetRoot(i)->GetComponentInChildren<T>(true)) return found;
    return nullptr;
}

// Every active component of type T, depth first in scene order.
template <class T>
std::vector<T*> FindAll(engine::Scene& scene) {
    std::vector<T*> found;
    for (std::size_t i = 0; i < scene.RootCount(); ++i)
        for (engine::GameObject* o : engine::ActiveInHierarchyDepthFirst(*scene.GetRoot(i)))
            if (T* c = o->GetComponent<T>()) found.push_back(c);
    return found;
}

// The start grid's slots: the active objects under its "Stands" child, as the grid reads them.
inline std::vector<engine::GameObject*> GridSlots(LevelStart& start) {
    std::vector<engine::GameObject*> slots;
    if (engine::Transform* stands = start.transform().Find("Stands"))
        for (engine::GameObject* o : engine::ActiveInHierarchyDepthFirst(stands->gameObject()))
            if (o->Name() != "Stands") slots.push_back(o);
    return slots;
}

// The bricks lying on a spawner as the scene opens: its children tagged "Brick".
inline int BricksOn(engine::GameObject& spawner) {
    int bricks = 0;
    for (engine::GameObject* o : engine::ActiveInHierarchyDepthFirst(spawner)) bricks += o->CompareTag("Brick") ? 1 : 0;
    return bricks;
}
