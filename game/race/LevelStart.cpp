/*
 * Reads the grid slots from the first direct child named "Stands" when the component starts, then
 * hands the grid to the race controller.
 */
#include "game/race/LevelStart.h"

#include "engine/base/Log.h"
#include "engine/base/Text.h"
#include "engine/scene/Hierarchy.h"
#include "game/race/GameMgr.h"

void LevelStart::Start() {
    std::vector<engine::GameObject*> found;
    engine::Transform& own = transform();
    for (std::size_t i = 0; i < own.ChildCount(); ++i)
        if (own.GetChild(i)->gameObject().Name() == "Stands") {
            found = engine::ActiveInHierarchyDepthFirst(own.GetChild(i)->gameObject());
            break;
        }
    engine::Log::Info(engine::Cat("关卡起点 Points:", found.size()));
    for (engine::GameObject* o : found)
        if (o->Name() != "Stands") standTrans.emplace_back(o);
    // Comes last, so the controller receives a grid whose slots are already filled.
    if (GameMgr* mgr = GameMgr::Instance.Get()) mgr->SetLevelStart(this);
}
