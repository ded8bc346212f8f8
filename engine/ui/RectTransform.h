#pragma once
// The rectangle of a widget, laid out against its parent's rectangle (or the canvas's).
//
// anchorMin and anchorMax are fractions of the parent's rectangle; where they differ, the
// widget stretches with the parent. sizeDelta is what the widget adds to the anchors' span
// (its size, when both anchors are one point), pivot is the fraction of the widget that
// sits at the anchor point plus anchoredPosition. All in canvas units.
//
// The object's local scale (x, y) scales the widget around its pivot, together with all its
// children, so a panel shrunk for an animation is drawn and hit smaller. The object's
// position and rotation are not used by the UI.
#include "engine/base/MathTypes.h"
#include "engine/scene/Component.h"
#include "engine/ui/Rect.h"

namespace engine {

class Canvas;

class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0.0f, 0.0f};
    Vec2 sizeDelta{100.0f, 100.0f};

    // In the parent's layout space, before this object's own scale.
    Rect LayoutRect() const;
    // On the canvas, after every scale on the way up: what is drawn and what is hit.
    Rect CanvasRect() const;
    Vec2 Size() const { return LayoutRect().Size(); }
    // Sets sizeDelta so that the rectangle gets this size under the current anchors.
    void SetSize(Vec2 size);

    // Canvas units per unit of the parent's layout space (the scales of all ancestors), the
    // factor that turns a distance on the canvas into a change of anchoredPosition.
    Vec2 ParentCanvasScale() const;

    // The canvas this widget is laid out on (nearest on the way up), or nullptr.
    Canvas* GetCanvas() const;

    // A layout space and where it lies on the canvas: canvas = local * scale + offset.
    struct Frame {
        Rect rect;
        Vec2 scale{1.0f};
        Vec2 offset{0.0f};
    };
    // The frame in which this widget's children are laid out.
    Frame OwnFrame() const;
    // The frame this widget is laid out in.
    static Frame ParentFrameOf(const GameObject& object);
};

} // namespace engine
