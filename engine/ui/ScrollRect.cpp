/*
 * Scrolls by shifting the content's anchoredPosition and works the normalised position back out of
 * where the two rectangles lie on the canvas. Setting a position and dragging both go through
 * MoveAxis for each axis, then through Report, which raises onValueChanged once for both axes.
 * _stored only answers for an axis that has nothing to scroll.
 */
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/RectTransform.h"

namespace engine {
namespace {
// Below this the content counts as fitting the view: float noise must not make it scroll.
constexpr float kMinHidden = 1e-3f;
} // namespace

RectTransform* ScrollRect::ViewRect() const {
    if (RectTransform* v = viewport.Get()) return v;
    return gameObject().GetComponent<RectTransform>();
}

// Measured on the canvas, after all scales, so content and view compare even when their parents
// are scaled differently. A missing rectangle gives 0, which is why callers may dereference both
// once the result exceeds kMinHidden.
float ScrollRect::Hidden(int axis) const {
    const RectTransform* c = content.Get();
    const RectTransform* v = ViewRect();
    if (!c || !v) return 0.0f;
    return c->CanvasRect().Size()[axis] - v->CanvasRect().Size()[axis];
}

bool ScrollRect::CanScroll(int axis) const { return Hidden(axis) > kMinHidden; }

Vec2 ScrollRect::NormalizedPosition() const {
    Vec2 out = _stored;
    for (int axis = 0; axis < 2; ++axis) {
        const float hidden = Hidden(axis);
        if (hidden <= kMinHidden) continue;
        // With content 1000 and view 400, hidden is 600; content starting 150 before the view's
        // edge reads 150 / 600 = 0.25.
        out[axis] = (ViewRect()->CanvasRect().Min()[axis] - content->CanvasRect().Min()[axis]) / hidden;
    }
    return out;
}

void ScrollRect::MoveAxis(int axis, float normalized) {
    // Stored before the early return, so an axis that fits still reads back what was set.
    _stored[axis] = normalized;
    const float hidden = Hidden(axis);
    if (hidden <= kMinHidden) return;
    RectTransform& c = *content;
    const float want = ViewRect()->CanvasRect().Min()[axis] - normalized * hidden;
    const float scale = c.ParentCanvasScale()[axis];
    if (std::abs(scale) < 1e-6f) return;
    // The gap is in canvas units while anchoredPosition is in the parent's, hence the division; a
    // scale near zero was turned away above.
    c.anchoredPosition[axis] += (want - c.CanvasRect().Min()[axis]) / scale;
}

void ScrollRect::Report(Vec2 before) {
    const Vec2 now = NormalizedPosition();
    if (now != before) onValueChanged.Invoke(now);
}

void ScrollRect::SetNormalizedPosition(Vec2 position) {
    // Layout can resize the content, so it runs before anything is measured.
    if (RectTransform* c = content.Get()) UpdateLayout(c->gameObject());
    const Vec2 before = NormalizedPosition();
    // NaN needs its own case because std::clamp would let it through.
    for (int axis = 0; axis < 2; ++axis) MoveAxis(axis, std::isnan(position[axis]) ? 0.0f : std::clamp(position[axis], 0.0f, 1.0f));
    Report(before);
}

void ScrollRect::OnDrag(Vec2 canvasDelta) {
    const Vec2 before = NormalizedPosition();
    const bool allowed[2] = {horizontal, vertical};
    for (int axis = 0; axis < 2; ++axis) {
        const float hidden = Hidden(axis);
        if (!allowed[axis] || hidden <= kMinHidden) continue;
        // Content follows the finger: moving it up/right by d lowers the position by d / hidden.
        MoveAxis(axis, std::clamp(before[axis] - canvasDelta[axis] / hidden, 0.0f, 1.0f));
    }
    Report(before);
}

} // namespace engine
