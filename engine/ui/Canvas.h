#pragma once
// The root of a screen's widgets. The canvas is laid out in canvas units: a reference
// resolution (1080 x 1920, portrait) scaled to the real screen, in one of two ways:
// - Expand (the default): the largest scale at which the whole reference fits on the
//   screen, so the canvas is at least as wide and at least as tall as the reference and a
//   screen laid out for the reference is never cut, on a tall phone or in a landscape
//   window; the spare room goes where the widgets' anchors send it.
// - MatchWidthOrHeight: `match` blends between keeping the reference width (0) and keeping
//   the reference height (1), geometrically, so a screen twice as wide and half as tall as
//   the reference at match 0.5 keeps scale 1.
// Canvas space has its origin at the lower-left corner, y up; screen pixels have theirs at
// the top-left, y down.
#include <cstdint>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/scene/Component.h"
#include "engine/ui/Rect.h"

namespace engine {

enum class CanvasScaleMode { Expand, MatchWidthOrHeight };

class Canvas : public Component {
public:
    Vec2 referenceResolution{1080.0f, 1920.0f};
    CanvasScaleMode scaleMode = CanvasScaleMode::Expand;
    float match = 0.5f; // MatchWidthOrHeight only
    // Higher sort orders are drawn later and receive the pointer first.
    int sortOrder = 0;

    // Screen pixels per canvas unit.
    float ScaleFactor() const;
    // The canvas's own rectangle: the screen in canvas units.
    Vec2 Size() const;
    Rect CanvasRect() const { return Rect{0, 0, Size().x, Size().y}; }

    Vec2 ScreenToCanvas(Vec2 pixel) const;
    Vec2 CanvasToScreen(Vec2 point) const;

    ~Canvas() override;
    void OnEnable() override;
    void OnDisable() override;
    // Every running canvas (enabled on an active object) of every scene, in no set order, and
    // a number that changes whenever that set does: the UI's layout pass starts from it.
    static const std::vector<Canvas*>& Running() { return running; }
    static std::uint64_t RunningGeneration() { return runningGeneration; }

private:
    static void Forget(Canvas* canvas);
    static inline std::vector<Canvas*> running;
    static inline std::uint64_t runningGeneration = 0;
};

} // namespace engine
