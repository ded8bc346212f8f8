/*
 * Keeps the process's one input state, which the feeding calls write and the reading calls return.
 * BeginFrame must come before a frame's feeding, as it wipes the edges, the back press and the
 * typing. The pointer's position, its held state and the composition last across frames.
 */
#include "engine/input/Input.h"

#include <algorithm>
#include <utility>

namespace engine {
namespace {

struct State {
    Vec2 position{0.0f};
    bool held = false;
    bool down = false;
    bool up = false;
    std::string text;
    std::vector<TypedInput> typed;
    bool back = false;
    bool textInputWanted = false;
    Vec4 textInputArea{0.0f};
    std::string composition;
    int compositionCursor = 0;
    int screenWidth = 540;
    int screenHeight = 960;
};

State& S() {
    // Built on the first call, so it exists whichever code asks first.
    static State state;
    return state;
}

} // namespace

bool Input::PointerDown() { return S().down; }
bool Input::PointerHeld() { return S().held; }
bool Input::PointerUp() { return S().up; }
Vec2 Input::PointerPosition() { return S().position; }
// The reference is to the live text, which the next BeginFrame empties; copy it to keep it.
const std::string& Input::TextTyped() { return S().text; }
const std::vector<TypedInput>& Input::Typed() { return S().typed; }

bool Input::KeyPressed(Key key) {
    const auto& typed = S().typed;
    // Text entries carry Key::Return as a filler, so without the isKey test typing "a" would count
    // as Return.
    return std::any_of(typed.begin(), typed.end(), [key](const TypedInput& t) { return t.isKey && t.key == key; });
}

bool Input::BackPressed() { return S().back; }
bool Input::TakeBack() { return std::exchange(S().back, false); }

bool Input::TextInputWanted() { return S().textInputWanted; }
void Input::SetTextInputWanted(bool wanted) {
    State& s = S();
    s.textInputWanted = wanted;
    if (!wanted) s.composition.clear(), s.compositionCursor = 0;
}

Vec4 Input::TextInputArea() { return S().textInputArea; }
void Input::SetTextInputArea(Vec4 pixels) { S().textInputArea = pixels; }

const std::string& Input::Composition() { return S().composition; }
int Input::CompositionCursor() { return S().compositionCursor; }

void Input::SetComposition(std::string utf8, int cursor) {
    State& s = S();
    s.composition = std::move(utf8);
    s.compositionCursor = std::clamp(cursor, 0, int(s.composition.size()));
}

void Input::BeginFrame() {
    State& s = S();
    s.down = s.up = s.back = false;
    s.text.clear();
    s.typed.clear();
}

void Input::SetPointer(Vec2 position, bool down) {
    State& s = S();
    s.position = position;
    // Edges add up within a frame: a tap that goes down and up between two frames still
    // reports both.
    if (down && !s.held) s.down = true;
    // Repeating the same state sets no edge, so a finger held into the next frame reads as held
    // but not down.
    if (!down && s.held) s.up = true;
    s.held = down;
}

void Input::AddText(std::string utf8) {
    // Empty text leaves a running composition alone.
    if (utf8.empty()) return;
    State& s = S();
    s.composition.clear();
    s.compositionCursor = 0;
    // Appended before the next line moves the string away.
    s.text += utf8;
    s.typed.push_back(TypedInput{false, Key::Return, std::move(utf8)});
}

void Input::PressKey(Key key) { S().typed.push_back(TypedInput{true, key, {}}); }

void Input::PressBack() { S().back = true; }

void Input::Reset() { S() = State{}; }

int Screen::Width() { return S().screenWidth; }
int Screen::Height() { return S().screenHeight; }

void Screen::SetSize(int width, int height) {
    // A size of 0 by 0 becomes 1 by 1, so dividing by it stays defined.
    S().screenWidth = std::max(1, width);
    S().screenHeight = std::max(1, height);
}

} // namespace engine
