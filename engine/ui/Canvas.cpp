/*
 * Converts between screen pixels and canvas units and keeps the list of running canvases. Size and
 * both point conversions derive from ScaleFactor, which is computed afresh on each call, so a
 * changed screen or setting takes effect at once.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/input/Input.h"

namespace engine {

float Canvas::ScaleFactor() const {
    const Vec2 screen = Screen::Size();
    const float rw = std::max(referenceResolution.x, 1.0f);
    const float rh = std::max(referenceResolution.y, 1.0f);
    const float m = std::clamp(match, 0.0f, 1.0f);
    const float byWidth = screen.x / rw, byHeight = screen.y / rh;
    if (scaleMode == CanvasScaleMode::Expand) return std::min(byWidth, byHeight);
    // Exact where the blend is trivial, so the reference shape gives round canvas sizes.
    if (m == 0.0f || byWidth == byHeight) return byWidth;
    if (m == 1.0f) return byHeight;
    // Averaging logarithms blends the ratios geometrically: scales of 4 by width and 1 by height
    // at match 0.5 give 2, not 2.5.
    const float logScale = std::log(byWidth) * (1.0f - m) + std::log(byHeight) * m;
    return std::exp(logScale);
}

Canvas::~Canvas() { Forget(this); }

void Canvas::OnEnable() {
    running.push_back(this);
    ++runningGeneration;
}

void Canvas::OnDisable() { Forget(this); }

void Canvas::Forget(Canvas* canvas) {
    // Disabling and then destroying a canvas calls this twice; the generation moves only when an
    // entry was really removed.
    if (std::erase(running, canvas) > 0) ++runningGeneration;
}

Vec2 Canvas::Size() const { return Screen::Size() / ScaleFactor(); }

Vec2 Canvas::ScreenToCanvas(Vec2 pixel) const {
    // The flip uses the height in pixels, before dividing by the scale.
    const float s = ScaleFactor();
    return Vec2(pixel.x / s, (float(Screen::Height()) - pixel.y) / s);
}

Vec2 Canvas::CanvasToScreen(Vec2 point) const {
    const float s = ScaleFactor();
    return Vec2(point.x * s, float(Screen::Height()) - point.y * s);
}

} // namespace engine
