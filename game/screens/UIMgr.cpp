/*
 * Each open screen is one entry in a vector whose back is the top. Push appends, Pop removes from
 * the back, and the lookups compare names from the bottom up. Awake publishes the instance that
 * the static FindScreen starts from.
 */
#include "game/screens/UIMgr.h"

#include "engine/base/Log.h"
#include "engine/input/Input.h"
#include "engine/scene/World.h"
#include "engine/ui/UiSystem.h"

void UIMgr::Awake() { Instance = this; }

engine::GameObject* UIMgr::Push(const std::string& uiName) {
    engine::World* world = engine::World::Current();
    engine::GameObject* canvas = world ? world->ActiveScene().FindObject("Canvas") : nullptr;
    if (!canvas) {
        engine::Log::Error("UIMgr: no active \"Canvas\" to open \"" + uiName + "\" under");
        return nullptr;
    }
    return Push(uiName, &canvas->transform());
}

engine::GameObject* UIMgr::Push(const std::string& uiName, engine::Transform* canvas) {
    // Tested before anything is instantiated, so a refused name leaves no stray object. Since
    // names stay unique, the first match in FindUI is the only one.
    if (HasUI(uiName)) return nullptr;
    engine::World* world = engine::World::Current();
    engine::GameObject* ui = world ? world->Instantiate("ui/" + uiName, canvas) : nullptr;
    if (!ui) return nullptr; // the world has logged why
    _uiList.push_back(Unit{uiName, ui});
    return ui;
}

bool UIMgr::Pop() {
    if (_uiList.empty()) return false;
    // The handle lives in the entry, so the object must be reached before pop_back. Without a
    // world the entry still goes.
    if (engine::World* world = engine::World::Current()) world->Destroy(_uiList.back().ui.Get());
    _uiList.pop_back();
    return true;
}

bool UIMgr::HasUI(const std::string& uiName) const {
    for (const Unit& u : _uiList)
        if (u.name == uiName) return true;
    return false;
}

engine::GameObject* UIMgr::FindUI(const std::string& uiName) const {
    for (const Unit& u : _uiList)
        if (u.name == uiName) return u.ui.Get();
    return nullptr;
}

bool UIMgr::IsMousePositionOverUI() const {
    engine::World* world = engine::World::Current();
    auto* ui = world ? world->GetSystem<engine::UiSystem>() : nullptr;
    return ui && ui->Raycast(engine::Input::PointerPosition()) != nullptr;
}
