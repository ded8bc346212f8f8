#pragma once
// Drives the interface in tests the way a finger and a keyboard would: widgets are found by
// their object path ("Canvas/StartUI/NameInput") and pressed through the UI's hit test, text
// is typed into whatever field has the focus, and a test can wait for a screen to appear.
#include <optional>
#include <string>

#include "engine/input/Input.h"
#include "engine/scene/World.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UiSystem.h"

namespace testsupport {

class UiDriver {
public:
    UiDriver(engine::World& world, engine::UiSystem& ui) : _world(world), _ui(ui) {}

    void Frame() {
        engine::Input::BeginFrame();
        _world.Step(1 / 60.0f);
    }

    engine::GameObject* Find(const std::string& path) const { return _world.ActiveScene().FindObject(path); }

    // Presses and releases over the widget, one frame each. False when the widget is not
    // shown where a finger could reach it.
    bool Press(const engine::GameObject& widget) {
        auto* rect = widget.GetComponent<engine::RectTransform>();
        auto point = rect ? _ui.ScreenPointOf(*rect) : std::nullopt;
        if (!point) return false;
        engine::Input::BeginFrame();
        engine::Input::SetPointer(*point, true);
        _world.Step(1 / 60.0f);
        engine::Input::BeginFrame();
        engine::Input::SetPointer(*point, false);
        _world.Step(1 / 60.0f);
        return true;
    }
    bool Press(const std::string& path) {
        engine::GameObject* widget = Find(path);
        return widget && Press(*widget);
    }

    // Types into the focused input field, then presses Return when asked.
    void Type(const std::string& text, bool thenReturn = true) {
        engine::Input::BeginFrame();
        engine::Input::AddText(text);
        _world.Step(1 / 60.0f);
        if (!thenReturn) return;
        engine::Input::BeginFrame();
        engine::Input::PressKey(engine::Key::Return);
        _world.Step(1 / 60.0f);
    }

    // Presses Backspace `count` times in one frame in the focused field.
    void Erase(int count) {
        engine::Input::BeginFrame();
        for (int i = 0; i < count; ++i) engine::Input::PressKey(engine::Key::Backspace);
        _world.Step(1 / 60.0f);
    }

    // Runs frames until the object at `path` is there and active, for at most `seconds`.
    bool WaitFor(const std::string& path, float seconds) {
        for (int i = 0, n = int(seconds * 60); i <= n; ++i) {
            if (Find(path)) return true;
            Frame();
        }
        return false;
    }

private:
    engine::World& _world;
    engine::UiSystem& _ui;
};

} // namespace testsupport
