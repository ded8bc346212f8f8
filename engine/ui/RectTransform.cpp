/*
 * Turns anchors, pivot and sizeDelta into rectangles, first in the parent's layout space and then
 * on the canvas. OwnFrame and ParentFrameOf call each other up the tree until a Canvas ends the
 * climb. Nothing is cached, so a result follows any change to an ancestor at once, at the cost of
 * a fresh climb per call.
 */
#include "engine/ui/RectTransform.h"

#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/ui/Canvas.h"

namespace engine {
namespace {

// Example along x: in a parent 1000 wide starting at 0, anchors 0 and 1, sizeDelta -40 and pivot
// 0.5 give size 960, pivot point 500 and a left edge at 20.
Rect Place(const RectTransform& rt, const Rect& parent) {
    const Vec2 pmin = parent.Min(), psize = parent.Size();
    const Vec2 a0 = pmin + rt.anchorMin * psize;
    const Vec2 a1 = pmin + rt.anchorMax * psize;
    const Vec2 size = (a1 - a0) + rt.sizeDelta;
    const Vec2 pivotAt = a0 + (a1 - a0) * rt.pivot + rt.anchoredPosition;
    const Vec2 min = pivotAt - rt.pivot * size;
    return Rect{min.x, min.y, size.x, size.y};
}

RectTransform::Frame CanvasFrame(const Canvas& canvas) { return RectTransform::Frame{canvas.CanvasRect(), Vec2(1.0f), Vec2(0.0f)}; }

} // namespace

RectTransform::Frame RectTransform::ParentFrameOf(const GameObject& object) {
    // Objects without a RectTransform between widgets pass their parent's frame through.
    for (const Transform* t = object.transform().Parent(); t; t = t->Parent()) {
        const GameObject& o = t->gameObject();
        if (const Canvas* c = o.GetComponent<Canvas>()) return CanvasFrame(*c);
        if (const RectTransform* rt = o.GetComponent<RectTransform>()) return rt->OwnFrame();
    }
    // With no canvas or widget above, the parent rectangle is empty at the origin, so anchors add
    // nothing and sizeDelta alone gives the size.
    return Frame{};
}

RectTransform::Frame RectTransform::OwnFrame() const {
    if (const Canvas* c = gameObject().GetComponent<Canvas>()) return CanvasFrame(*c);
    const Frame parent = ParentFrameOf(gameObject());
    const Rect r = Place(*this, parent.rect);
    // Scaling around the pivot P: parent-space point = s * p + (1 - s) * P.
    const Vec3 ls = transform().LocalScale();
    const Vec2 s(ls.x, ls.y);
    const Vec2 p = r.Min() + pivot * r.Size();
    // Puts the pivot formula into the parent's mapping: the factor of p becomes the new scale, the
    // rest the new offset.
    return Frame{r, parent.scale * s, parent.scale * (Vec2(1.0f) - s) * p + parent.offset};
}

Rect RectTransform::LayoutRect() const {
    if (const Canvas* c = gameObject().GetComponent<Canvas>()) return c->CanvasRect();
    return Place(*this, ParentFrameOf(gameObject()).rect);
}

Rect RectTransform::CanvasRect() const {
    const Frame f = OwnFrame();
    Vec2 min = f.rect.Min() * f.scale + f.offset;
    Vec2 size = f.rect.Size() * f.scale;
    // A negative scale mirrors the widget; the rectangle stays well-formed.
    for (int i = 0; i < 2; ++i)
        if (size[i] < 0) {
            min[i] += size[i];
            size[i] = -size[i];
        }
    return Rect{min.x, min.y, size.x, size.y};
}

void RectTransform::SetSize(Vec2 size) {
    const Rect parent = ParentFrameOf(gameObject()).rect;
    // Inverse of the size step in Place; anchoredPosition stays, so the widget grows or shrinks
    // around its pivot.
    sizeDelta = size - (anchorMax - anchorMin) * parent.Size();
}

Vec2 RectTransform::ParentCanvasScale() const { return ParentFrameOf(gameObject()).scale; }

Canvas* RectTransform::GetCanvas() const { return gameObject().GetComponentInParent<Canvas>(); }

} // namespace engine
