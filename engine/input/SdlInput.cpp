#include "engine/input/SdlInput.h"

#include <algorithm>
#include <cstdlib>

#include "engine/base/Log.h"
#include "engine/input/Input.h"

namespace engine {
namespace {

bool IsSteerKey(SDL_Scancode key) {
    switch (key) {
    case SDL_SCANCODE_LEFT: case SDL_SCANCODE_RIGHT: case SDL_SCANCODE_UP: case SDL_SCANCODE_DOWN:
    case SDL_SCANCODE_A: case SDL_SCANCODE_D: case SDL_SCANCODE_W: case SDL_SCANCODE_S:
        return true;
    default:
        return false;
    }
}

Vec2 SteerOf(SDL_Scancode key) {
    switch (key) {
    case SDL_SCANCODE_LEFT: case SDL_SCANCODE_A: return {-1, 0};
    case SDL_SCANCODE_RIGHT: case SDL_SCANCODE_D: return {1, 0};
    case SDL_SCANCODE_UP: case SDL_SCANCODE_W: return {0, 1};
    case SDL_SCANCODE_DOWN: case SDL_SCANCODE_S: return {0, -1};
    default: return {0, 0};
    }
}

Vec2 SteerOf(SDL_GameControllerButton button) {
    switch (button) {
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return {-1, 0};
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return {1, 0};
    case SDL_CONTROLLER_BUTTON_DPAD_UP: return {0, 1};
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return {0, -1};
    default: return {0, 0};
    }
}

// A stick axis past the dead zone, rescaled so that leaving the dead zone starts at zero.
float StickValue(Sint16 raw) {
    const float v = float(raw);
    const float zone = float(SdlInput::kStickDeadZone);
    if (std::abs(v) <= zone) return 0.0f;
    return std::clamp((std::abs(v) - zone) / (32767.0f - zone), 0.0f, 1.0f) * (v < 0 ? -1.0f : 1.0f);
}

} // namespace

SdlInput::SdlInput(Hooks hooks) : _hooks(std::move(hooks)) {
    if (!_hooks.textInput)
        _hooks.textInput = [](bool on) { on ? SDL_StartTextInput() : SDL_StopTextInput(); };
    if (!_hooks.textInputArea)
        _hooks.textInputArea = [](Vec4 points) {
            SDL_Rect r{int(points.x), int(points.y), int(points.z), int(points.w)};
            SDL_SetTextInputRect(&r);
        };
    _finger.SetTapPoint(_hooks.tapPoint);
}

SdlInput::~SdlInput() {
    for (auto& [id, pad] : _pads)
        if (pad.controller) SDL_GameControllerClose(pad.controller);
}

void SdlInput::SetWindowSize(Vec2 points, Vec2 drawablePixels) {
    _drawable = glm::max(drawablePixels, Vec2(1.0f));
    _pointsToPixels = _drawable / glm::max(points, Vec2(1.0f));
}

Vec2 SdlInput::FromPoints(float x, float y) const { return Vec2(x, y) * _pointsToPixels; }

bool SdlInput::PointerFree() const { return _owner == Owner::None && !_finger.Down(); }

void SdlInput::Handle(const SDL_Event& event) {
    const Vec2 drawable = _drawable.x > 0 ? _drawable : Screen::Size();
    switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const SDL_MouseButtonEvent& b = event.button;
        if (b.which == SDL_TOUCH_MOUSEID || b.button != SDL_BUTTON_LEFT) break; // touches come as touches
        const Vec2 at = FromPoints(float(b.x), float(b.y));
        if (event.type == SDL_MOUSEBUTTONDOWN && PointerFree()) {
            _owner = Owner::Mouse;
            Input::SetPointer(at, true);
        } else if (event.type == SDL_MOUSEBUTTONUP && _owner == Owner::Mouse) {
            _owner = Owner::None;
            Input::SetPointer(at, false);
        }
        break;
    }
    case SDL_MOUSEMOTION: {
        const SDL_MouseMotionEvent& m = event.motion;
        if (m.which == SDL_TOUCH_MOUSEID) break;
        // A hover moves the pointer too (the UI may ask what is under it); a held finger of
        // another source keeps it.
        if (_owner == Owner::Mouse || PointerFree())
            Input::SetPointer(FromPoints(float(m.x), float(m.y)), _owner == Owner::Mouse);
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        const SDL_TouchFingerEvent& f = event.tfinger;
        if (f.touchId == SDL_MOUSE_TOUCHID) break; // made up from the mouse, which feeds itself
        const Vec2 at = Vec2(f.x, f.y) * drawable;
        if (event.type == SDL_FINGERDOWN) {
            if (!PointerFree()) break; // only the first finger steers
            _owner = Owner::Touch;
            _touch = f.touchId;
            _fingerId = f.fingerId;
            Input::SetPointer(at, true);
            break;
        }
        if (_owner != Owner::Touch || f.touchId != _touch || f.fingerId != _fingerId) break;
        const bool stillDown = event.type == SDL_FINGERMOTION;
        if (!stillDown) _owner = Owner::None;
        Input::SetPointer(at, stillDown);
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: HandleKey(event.key); break;
    case SDL_TEXTINPUT:
        if (Input::TextInputWanted()) Input::AddText(event.text.text);
        break;
    case SDL_TEXTEDITING:
        // The input method's text being composed (pinyin turning into characters).
        if (Input::TextInputWanted()) Input::SetComposition(event.edit.text, event.edit.start);
        break;
    case SDL_CONTROLLERDEVICEADDED: OpenPad(event.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED: ClosePad(SDL_JoystickID(event.cdevice.which)); break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: HandleButton(event.cbutton); break;
    case SDL_CONTROLLERAXISMOTION: HandleAxis(event.caxis); break;
    case SDL_WINDOWEVENT: HandleWindow(event.window); break;
    default: break;
    }
}

void SdlInput::HandleKey(const SDL_KeyboardEvent& e) {
    const SDL_Scancode key = e.keysym.scancode;
    const bool down = e.type == SDL_KEYDOWN;
    if (IsSteerKey(key)) {
        // Held keys are tracked even while typing, so a release is never missed.
        if (down) _steerKeys.insert(key);
        else _steerKeys.erase(key);
    }
    if (!down) return;
    const bool back = key == SDL_SCANCODE_ESCAPE || key == SDL_SCANCODE_AC_BACK;
    if (Input::TextInputWanted()) {
        // Typing: the editing keys go to the field (held ones repeat, as in any text box);
        // back ends the editing, as it closes a phone's keyboard, and goes no further.
        if (key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER) Input::PressKey(Key::Return);
        else if (key == SDL_SCANCODE_BACKSPACE) Input::PressKey(Key::Backspace);
        else if (back) Input::PressKey(Key::Escape);
        return;
    }
    if (e.repeat) return; // a held tap or back key acts once
    if (key == SDL_SCANCODE_SPACE || key == SDL_SCANCODE_RETURN || key == SDL_SCANCODE_KP_ENTER) _finger.RequestTap();
    else if (back) Input::PressBack();
    else if (key == SDL_SCANCODE_P) _pause.TogglePlayerPause();
}

void SdlInput::HandleButton(const SDL_ControllerButtonEvent& e) {
    const auto button = SDL_GameControllerButton(e.button);
    Pad& pad = _pads[e.which];
    const bool down = e.state == SDL_PRESSED;
    if (SteerOf(button) != Vec2(0.0f)) {
        if (down) pad.dpad.insert(button);
        else pad.dpad.erase(button);
        return;
    }
    if (!down) return;
    if (button == SDL_CONTROLLER_BUTTON_A) _finger.RequestTap();
    else if (button == SDL_CONTROLLER_BUTTON_B) Input::PressBack();
    else if (button == SDL_CONTROLLER_BUTTON_START) _pause.TogglePlayerPause();
}

void SdlInput::HandleAxis(const SDL_ControllerAxisEvent& e) {
    Pad& pad = _pads[e.which];
    if (e.axis == SDL_CONTROLLER_AXIS_LEFTX) pad.stick.x = StickValue(e.value);
    else if (e.axis == SDL_CONTROLLER_AXIS_LEFTY) pad.stick.y = -StickValue(e.value); // SDL's y points down
}

void SdlInput::OpenPad(int deviceIndex) {
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) {
        Log::Warning(std::string("A gamepad that was plugged in cannot be opened: ") + SDL_GetError());
        return;
    }
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    Pad& pad = _pads[id];
    if (pad.controller) SDL_GameControllerClose(controller); // already open: SDL counts opens
    else pad.controller = controller;
}

void SdlInput::ClosePad(SDL_JoystickID id) {
    auto it = _pads.find(id);
    if (it == _pads.end()) return;
    if (it->second.controller) SDL_GameControllerClose(it->second.controller);
    _pads.erase(it); // its stick and d-pad steer no more
}

void SdlInput::HandleWindow(const SDL_WindowEvent& e) {
    switch (e.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST: _pause.FocusLost(); LetGo(); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: _pause.FocusGained(); break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN: _pause.Minimised(); LetGo(); break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN: _pause.Restored(); break;
    default: break;
    }
}

void SdlInput::LetGo() {
    // Away from the window no release would reach us: let go of everything now, off the
    // screen, so a held press is cancelled rather than clicked.
    if (_owner != Owner::None) Input::SetPointer(Vec2(-1.0f), false);
    _owner = Owner::None;
    _finger.Cancel();
    _steerKeys.clear();
    for (auto& [id, pad] : _pads) {
        pad.stick = Vec2(0.0f);
        pad.dpad.clear();
    }
}

Vec2 SdlInput::Steering() const {
    Vec2 steer(0.0f);
    if (!Input::TextInputWanted())
        for (SDL_Scancode key : _steerKeys) steer += SteerOf(key);
    for (const auto& [id, pad] : _pads) {
        steer += pad.stick;
        for (SDL_GameControllerButton button : pad.dpad) steer += SteerOf(button);
    }
    return glm::clamp(steer, Vec2(-1.0f), Vec2(1.0f));
}

void SdlInput::Update(float frameSeconds) {
    const bool wanted = Input::TextInputWanted();
    if (_textInputOn != wanted) {
        _textInputOn = wanted;
        _hooks.textInput(wanted);
        _textInputArea = Vec4(-1.0f); // a new session is told where its field is
    }
    if (wanted && Input::TextInputArea() != _textInputArea) {
        _textInputArea = Input::TextInputArea();
        if (_hooks.textInputArea) _hooks.textInputArea(_textInputArea / Vec4(_pointsToPixels, _pointsToPixels));
    }
    if (_pause.Paused()) {
        _finger.Cancel(); // nothing steers or taps while game time stands still
        return;
    }
    _finger.SetSteer(Steering());
    _finger.Update(frameSeconds, _owner == Owner::None);
}

} // namespace engine
