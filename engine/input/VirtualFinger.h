#pragma once
// The finger that the keyboard and the gamepad move, so that they give the game exactly what
// a finger on the glass gives it:
// - Steering: while a steering control is held the finger is down, pressed at a rest point
//   (the middle of the screen, a little below the centre) and slid at a steady rate, sideways
//   for left and right (forwards, up the screen, for up); when no control is held it lifts.
//   Like a finger it does not move on the frame it goes down.
// - Taps: down at the tap point on one frame, up on the next. A steering finger that is down
//   is lifted first (else the tap would only move it: a drag), and the tap follows on the
//   next frame; steering goes on after the tap if its control is still held.
// It only touches the pointer while no other source (mouse, touch) holds it.
#include <functional>
#include <optional>

#include "engine/base/MathTypes.h"

namespace engine {

class VirtualFinger {
public:
    // At full deflection the finger slides this fast: about 100 degrees of turn a second in
    // the game's drag steering (120 degrees per 1080 pixels).
    static constexpr float kPixelsPerSecond = 900.0f;

    // Where a tap lands; nothing means the screen centre.
    using TapPoint = std::function<std::optional<Vec2>()>;
    void SetTapPoint(TapPoint tapPoint) { _tapPoint = std::move(tapPoint); }

    // This frame's steering, each axis -1..1: x to the right, y forwards (up the screen).
    // Zero on both axes lifts the finger.
    void SetSteer(Vec2 amount) { _steer = amount; }
    // A tap on the next Update that may use the pointer.
    void RequestTap() { _tapWanted = true; }

    // Once per frame after the frame's events: moves the finger and feeds Input.
    // `pointerFree` is false while the mouse or a touch holds the pointer: then the finger
    // stays up and a requested tap is dropped.
    void Update(float dt, bool pointerFree);

    // Down on the pointer now (steering or in the middle of a tap).
    bool Down() const { return _phase != Phase::Up; }
    // Lifts the finger at once off the screen (so the press cancels rather than clicks) and
    // forgets a requested tap.
    void Cancel();

    Vec2 Position() const { return _position; }

private:
    enum class Phase { Up, Steering, Tapping };
    Vec2 RestPoint() const;
    Vec2 TapPointNow() const;

    Phase _phase = Phase::Up;
    Vec2 _position{0.0f};
    Vec2 _steer{0.0f};
    bool _tapWanted = false;
    TapPoint _tapPoint;
};

} // namespace engine
