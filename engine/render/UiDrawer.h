#pragma once
// Draws the screens: every canvas at the root of the scene, lowest sortOrder first, over the
// world the cameras drew. Each canvas's widgets are drawn in tree order (a child over its
// parent, a later sibling over an earlier one) where their laid-out rectangles say, scaled
// to the screen as the canvas says:
// - images: a plain rectangle in their colour, or their sprite (see SpriteCache) tinted by
//   it, whole or sliced; filled images show their fill (a bar from its origin, a radial
//   sweep clockwise from its origin);
// - labels: the shared font at the label's size, aligned, wrapped and shortened with an
//   ellipsis to stay inside the rectangle (FitText);
// - a button's own graphic darkens while held and greys out while not interactable;
// - the field being edited shows its selection highlighted, the input method's composition
//   (underlined) after its text and a caret blinking on game time;
// - a RectMask, and a scroll view's viewport, clip everything below them (scissor).
// The layout phase (UiSystem) runs before; the drawer only reads.
#include <cstdint>
#include <memory>

namespace engine {

class Scene;

class UiDrawer {
public:
    UiDrawer();
    ~UiDrawer();
    UiDrawer(const UiDrawer&) = delete;
    UiDrawer& operator=(const UiDrawer&) = delete;

    // Draws onto the screen framebuffer; counts its draw calls and triangles.
    void Draw(Scene& scene, float time, int& draws, std::int64_t& triangles);

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace engine
