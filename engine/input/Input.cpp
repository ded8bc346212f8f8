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
    int screenWidth = 540;
    int screenHeight = 960;
};

State& S() {
    static State state;
    return state;
}

} // namespace

bool Input::PointerDown() { return S().down; }
bool Input::PointerHeld() { return S().held; }
bool Input::PointerUp() { return S().up; }
Vec2 Input::PointerPosition() { return S().position; }
const std::string& Input::TextTyped() { return S().text; }
const std::vector<TypedInput>& Input::Typed() { return S().typed; }

bool Input::KeyPressed(Key key) {
    const auto& typed = S().typed;
    return std::any_of(typed.begin(), typed.end(), [key](const TypedInput& t) { return t.isKey && t.key == key; });
}

bool Input::BackPressed() { return S().back; }
bool Input::TakeBack() { return std::exchange(S().back, false); }

bool Input::TextInputWanted() { return S().textInputWanted; }
void Input::SetTextInputWanted(bool wanted) { S().textInputWanted = wanted; }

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
    if (!down && s.held) s.up = true;
    s.held = down;
}

void Input::AddText(std::string utf8) {
    if (utf8.empty()) return;
    State& s = S();
    s.text += utf8;
    s.typed.push_back(TypedInput{false, Key::Return, std::move(utf8)});
}

void Input::PressKey(Key key) { S().typed.push_back(TypedInput{true, key, {}}); }

void Input::PressBack() { S().back = true; }

void Input::Reset() { S() = State{}; }

int Screen::Width() { return S().screenWidth; }
int Screen::Height() { return S().screenHeight; }

void Screen::SetSize(int width, int height) {
    S().screenWidth = std::max(1, width);
    S().screenHeight = std::max(1, height);
}

} // namespace engine
