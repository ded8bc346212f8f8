#pragma once
// Turns the window's SDL events into the frame's Input, as a phone would give it:
// - the pointer is the left mouse button or the first finger on a touch screen (later
//   fingers are ignored, and so are the mouse events SDL makes up from touches); mouse
//   positions come in window points and touch positions as 0..1 of the window, both are
//   turned into drawable pixels;
// - the keyboard and the gamepad move a VirtualFinger: arrows or WASD and the left stick
//   (or the d-pad) steer as a drag, Space, Return and the gamepad's A button tap;
// - Escape, the keyboard's back key (a phone's back, as SDL reports it) and the gamepad's B
//   button are the back press (Input::PressBack);
// - while a widget wants typed text, the keyboard types instead: text, Return, Backspace and
//   Escape (or back, which ends the editing) go to Input, and the platform's text input is
//   switched on, told where the field is (for the input method's window and the on-screen
//   keyboard); an input method's composition goes to Input as it changes;
// - losing the focus or being minimised pauses game time (FocusPause) and lets go of every
//   held control, so no drag is stuck when the player comes back; P and the gamepad's Start
//   button pause and resume by hand.
//
// Each frame, in the window driver:
//   Input::BeginFrame();
//   while (SDL_PollEvent(&e)) input.Handle(e);
//   input.Update(frameSeconds);
//   if (!input.Pause().Paused()) world.Step(...);
//
// It opens the gamepads that are plugged in (SDL_INIT_GAMECONTROLLER must be up for that)
// and closes them when they go. It never opens a window.
#include <functional>
#include <map>
#include <optional>
#include <set>

#include <SDL.h>

#include "engine/base/MathTypes.h"
#include "engine/input/FocusPause.h"
#include "engine/input/VirtualFinger.h"

namespace engine {

class SdlInput {
public:
    // How far the stick must lean (of 32767) before it steers.
    static constexpr int kStickDeadZone = 8000;

    struct Hooks {
        // Where a tap key presses (a screen's default button); the screen centre without one.
        VirtualFinger::TapPoint tapPoint;
        // Switches the platform's text input on or off; SDL_StartTextInput and
        // SDL_StopTextInput when empty.
        std::function<void(bool)> textInput;
        // Tells the platform where the edited field is, in window points; SDL_SetTextInputRect
        // when empty.
        std::function<void(Vec4)> textInputArea;
    };

    SdlInput() : SdlInput(Hooks{}) {}
    explicit SdlInput(Hooks hooks);
    ~SdlInput(); // closes the gamepads it opened
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // The window's size in points (what mouse events use) and its drawable size in pixels
    // (what the game draws and reads); they differ on high-DPI screens.
    void SetWindowSize(Vec2 points, Vec2 drawablePixels);

    // Every event the window gets, after Input::BeginFrame.
    void Handle(const SDL_Event& event);
    // Once per frame after the events: the keyboard's and gamepad's finger and the platform's
    // text input.
    void Update(float frameSeconds);

    const FocusPause& Pause() const { return _pause; }

private:
    enum class Owner { None, Mouse, Touch };
    void HandleWindow(const SDL_WindowEvent& e);
    void HandleKey(const SDL_KeyboardEvent& e);
    void HandleButton(const SDL_ControllerButtonEvent& e);
    void HandleAxis(const SDL_ControllerAxisEvent& e);
    void OpenPad(int deviceIndex);
    void ClosePad(SDL_JoystickID id);
    bool PointerFree() const;
    Vec2 Steering() const;
    void LetGo();
    Vec2 FromPoints(float x, float y) const;

    Hooks _hooks;
    FocusPause _pause;
    VirtualFinger _finger;
    Vec2 _pointsToPixels{1.0f};
    Vec2 _drawable{0.0f};
    Owner _owner = Owner::None;
    SDL_TouchID _touch = 0;
    SDL_FingerID _fingerId = 0;
    std::set<SDL_Scancode> _steerKeys; // steering keys held
    struct Pad {
        SDL_GameController* controller = nullptr; // null for a pad this did not open
        Vec2 stick{0.0f};                         // -1..1, past the dead zone, y forwards
        std::set<SDL_GameControllerButton> dpad;
    };
    std::map<SDL_JoystickID, Pad> _pads;
    std::optional<bool> _textInputOn; // what the platform was last told
    Vec4 _textInputArea{0.0f};
};

} // namespace engine
