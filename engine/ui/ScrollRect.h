#pragma once
// A scroll view: `content` moves inside `viewport` (the scroll view's own rectangle when
// none is set), by drags over the view or by setting the normalised position. 0 shows the
// left / bottom edge of the content, 1 the right / top edge. Content stays within the view
// (no elasticity, no inertia). Along an axis where the content is not larger than the view
// nothing moves, and the normalised value reads back as it was set.
#include "engine/base/MathTypes.h"
#include "engine/scene/Component.h"
#include "engine/scene/Event.h"
#include "engine/scene/Handle.h"
#include "engine/ui/RectTransform.h"

namespace engine {

class ScrollRect : public Component {
public:
    Handle<RectTransform> content;
    Handle<RectTransform> viewport;
    // Axes that drags move; setting the normalised position moves either axis.
    bool horizontal = true;
    bool vertical = true;

    Event<Vec2> onValueChanged;

    Vec2 NormalizedPosition() const;
    // Clamped to 0..1; moves the content at once (after laying it out).
    void SetNormalizedPosition(Vec2 position);
    // The rectangle the content is seen through.
    RectTransform* ViewRect() const;
    // Whether the content is larger than the view along axis 0 (x) or 1 (y).
    bool CanScroll(int axis) const;

    // A drag over the view moved by `canvasDelta` (canvas units; the UI system calls this).
    void OnDrag(Vec2 canvasDelta);

private:
    // Content size beyond the view along an axis (<= 0: the axis does not scroll).
    float Hidden(int axis) const;
    void MoveAxis(int axis, float normalized);
    void Report(Vec2 before);

    Vec2 _stored{0.0f};
};

} // namespace engine
