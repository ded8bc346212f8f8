#include "engine/input/VirtualFinger.h"

#include "engine/input/Input.h"

namespace engine {

Vec2 VirtualFinger::RestPoint() const { return Vec2(Screen::Width() * 0.5f, Screen::Height() * 0.6f); }

Vec2 VirtualFinger::TapPointNow() const {
    if (_tapPoint)
        if (std::optional<Vec2> point = _tapPoint()) return *point;
    return Screen::Size() * 0.5f;
}

void VirtualFinger::Update(float dt, bool pointerFree) {
    if (_phase == Phase::Tapping) {
        // The second half of a tap: up where it went down.
        Input::SetPointer(_position, false);
        _phase = Phase::Up;
        return;
    }
    if (!pointerFree) {
        _tapWanted = false; // the mouse or a finger has the pointer: a tap now would fight it
        return;
    }
    if (_tapWanted) {
        if (_phase == Phase::Steering) {
            Input::SetPointer(_position, false); // lift the steering finger; the tap comes next frame
            _phase = Phase::Up;
            return;
        }
        _tapWanted = false;
        _position = TapPointNow();
        Input::SetPointer(_position, true);
        _phase = Phase::Tapping;
        return;
    }
    const bool steering = _steer.x != 0.0f || _steer.y != 0.0f;
    if (!steering) {
        if (_phase == Phase::Steering) Input::SetPointer(_position, false);
        _phase = Phase::Up;
        return;
    }
    if (_phase == Phase::Up) {
        _position = RestPoint();
        _phase = Phase::Steering;
    } else {
        // Screen y grows downwards: forwards is up the screen.
        _position += Vec2(_steer.x, -_steer.y) * (kPixelsPerSecond * dt);
    }
    Input::SetPointer(_position, true);
}

void VirtualFinger::Cancel() {
    if (_phase != Phase::Up) Input::SetPointer(Vec2(-1.0f), false);
    _phase = Phase::Up;
    _tapWanted = false;
    _steer = Vec2(0.0f);
}

} // namespace engine
