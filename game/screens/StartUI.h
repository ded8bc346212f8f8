#pragma once
// The start screen, shown over the HUD until the player taps: the tap pops it and starts
// the race. Renaming, the sound toggle, the store button and the prop offer join this
// class as their own handlers.
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace engine {
class Button;
class Text;
} // namespace engine

class StartUI : public engine::Component {
public:
    engine::Handle<engine::Text> tapTxt;     // the "tap to start" caption; nothing changes it
    engine::Handle<engine::Button> tapBtn;   // the full-screen tap area

    void Awake() override;

    // Starts the race. No click sound: the tap is the game's start, not a button press.
    void OnTapClick();
};
