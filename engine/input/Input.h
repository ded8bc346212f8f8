#pragma once
// The frame's input, as the game sees it: the primary pointer (left mouse button or first
// touch), the text typed this frame and a few editing keys. The platform layer (or a test,
// or an autopilot) feeds it once per frame before the world steps:
//
//   Input::BeginFrame();                       // forget last frame's edges and text
//   Input::SetPointer({120, 300}, true);       // finger down at pixel (120, 300)
//   Input::AddText("名");                      // UTF-8 from the text-input event
//   Input::PressKey(Key::Backspace);
//   Input::PressBack();                        // Escape, a phone's back, a gamepad's B
//
// Pixels have their origin at the top-left of the window, y down. There is one input per
// process; tests start from Input::Reset().
#include <string>
#include <vector>

#include "engine/base/MathTypes.h"

namespace engine {

enum class Key { Return, Backspace, Escape };

// One piece of typing, in the order it happened: either text or an editing key.
struct TypedInput {
    bool isKey = false;
    Key key = Key::Return; // when isKey
    std::string text;      // when not isKey (UTF-8)
};

class Input {
public:
    // --- Reading (game and UI code). ---
    // Pressed this frame (also when released again within the frame).
    static bool PointerDown();
    static bool PointerHeld();
    // Released this frame.
    static bool PointerUp();
    static Vec2 PointerPosition();
    // All text typed this frame, concatenated.
    static const std::string& TextTyped();
    static bool KeyPressed(Key key);
    // Text and keys of this frame in order (an input field needs "ab", Backspace, "c").
    static const std::vector<TypedInput>& Typed();
    // The back key was pressed this frame (Escape, a phone's back gesture, a gamepad's B):
    // the top of what is on screen goes back (an ad closes, the store closes, an offer is
    // declined), nothing more. TakeBack answers true once per press, to whoever asks first,
    // so one press never closes two things; the ad panel asks before the screens do.
    static bool BackPressed();
    static bool TakeBack();

    // Whether some widget wants typed text (the platform then starts its text input and
    // shows the on-screen keyboard).
    static bool TextInputWanted();
    // Switching it off also drops any composition.
    static void SetTextInputWanted(bool wanted);
    // Where the edited field sits (screen pixels, x y from the top-left, width, height), so
    // the platform can put its input-method window and on-screen keyboard near it; the UI
    // sets it while a field is being edited. Zero size: nowhere in particular.
    static Vec4 TextInputArea();
    static void SetTextInputArea(Vec4 pixels);

    // An input method's text being composed (not typed yet: it is committed as text, or
    // abandoned), with the composition's cursor in code points. Kept across frames until
    // the platform changes it, text is committed or text input stops.
    static const std::string& Composition();
    static int CompositionCursor();

    // --- Feeding (platform layer, tests, autopilot). ---
    static void BeginFrame();
    // The pointer's position and whether it is held now; press and release edges come from
    // the change against the held state before the call.
    static void SetPointer(Vec2 position, bool down);
    // Committed text; it ends the composition it came from.
    static void AddText(std::string utf8);
    static void SetComposition(std::string utf8, int cursor);
    static void PressKey(Key key);
    static void PressBack();
    // Everything back to the start state (pointer up at the origin, no text, default screen).
    static void Reset();
};

// The window's drawable size in pixels (portrait 540 x 960 until the platform says).
class Screen {
public:
    static int Width();
    static int Height();
    static Vec2 Size() { return Vec2(float(Width()), float(Height())); }
    // Sizes below one pixel are raised to one.
    static void SetSize(int width, int height);
};

} // namespace engine
