#include "game/race/LevelStart.h"

#include "engine/base/Log.h"
#include "engine/base/Text.h"
#include "game/race/GameMgr.h"

namespace {
void CollectActive(engine::GameObject& node, std::vector<engine::GameObject*>& out) {
    if (!node.ActiveInHierarchy()) return;
    out.push_back(&node);
    engine::Transform& t = node.transform();
    for (std::size_t i = 0; i < t.ChildCount(); ++i) CollectActive(t.GetChild(i)->gameObject(), out);
}
} // namespace

void LevelStart::Start() {
    std::vector<engine::GameObject*> found;
    engine::Transform& own = transform();
    for (std::size_t i = 0; i < own.ChildCount(); ++i)
        if (own.GetChild(i)->gameObject().Name() == "Stands") {
            CollectActive(own.GetChild(i)->gameObject(), found);
            break;
        }
    engine::Log::Info(engine::Cat("关卡起点 Points:", found.size()));
    for (engine::GameObject* o : found)
        if (o->Name() != "Stands") standTrans.emplace_back(o);
    if (GameMgr* mgr = GameMgr::Instance.Get()) mgr->SetLevelStart(this);
}
