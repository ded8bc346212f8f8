#pragma once
// A button: a click is a press over it and a release over it, with no scroll drag in
// between. The pointer reaches it through a graphic on its object or below it. A button
// that is not interactable swallows the press without clicking, so the widget behind it
// does not fire either.
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"

namespace engine {

class Button : public Component {
public:
    bool interactable = true;
    // The button a confirm key (Return, a gamepad's A) presses on its screen: start, continue.
    bool isDefault = false;
    Event<> onClick;

    // Held down by the pointer right now (for the renderer's pressed look).
    bool IsPressed() const { return _pressed; }

private:
    friend class UiSystem;
    bool _pressed = false;
};

} // namespace engine
