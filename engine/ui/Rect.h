#pragma once
// An axis-aligned rectangle in canvas units: (x, y) is the lower-left corner, y up.
#include "engine/base/MathTypes.h"

namespace engine {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    Vec2 Min() const { return Vec2(x, y); }
    Vec2 Max() const { return Vec2(x + width, y + height); }
    Vec2 Size() const { return Vec2(width, height); }
    Vec2 Center() const { return Vec2(x + width * 0.5f, y + height * 0.5f); }
    // Edges included, so a point on the border of two touching widgets hits both tests
    // and the drawing order decides.
    bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    bool operator==(const Rect&) const = default;
};

} // namespace engine
