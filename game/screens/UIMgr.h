#pragma once
// The screen stack of a level: creates screens from their templates "ui/<name>", keeps them
// in push order, refuses a second screen of an open name, finds them by name and removes the
// top one. Each screen type names itself once, in its kScreenName. Lives and dies with its level scene.
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Handle.h"

class UIMgr : public engine::Component {
public:
    struct Unit {
        std::string name;
        engine::Handle<engine::GameObject> ui;
    };

    // The stack of the current scene.
    static inline engine::Handle<UIMgr> Instance;

    void Awake() override;

    // Creates the screen under the active object named "Canvas". nullptr when a screen of
    // that name is open, or when there is no canvas or template (both logged).
    engine::GameObject* Push(const std::string& uiName);
    engine::GameObject* Push(const std::string& uiName, engine::Transform* canvas);
    // Removes the top screen at once from the stack (its object goes at the frame's end).
    bool Pop();
    bool HasUI(const std::string& uiName) const;
    engine::GameObject* FindUI(const std::string& uiName) const;
    // The screen component T on its open screen of the current stack (the screen named by
    // T::kScreenName), or nullptr.
    template <class T>
    static T* FindScreen() {
        UIMgr* ui = Instance.Get();
        engine::GameObject* screen = ui ? ui->FindUI(T::kScreenName) : nullptr;
        return screen ? screen->GetComponent<T>() : nullptr;
    }
    // Whether the pointer is over any element of the interface.
    bool IsMousePositionOverUI() const;

    const std::vector<Unit>& Units() const { return _uiList; }

private:
    std::vector<Unit> _uiList;
};
