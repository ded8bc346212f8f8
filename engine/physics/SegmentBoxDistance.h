#pragma once
// How far a segment passes from a box, both given in the box's frame: the box centred on the
// origin and lined up with the axes. Zero where they meet.
#include "engine/base/MathTypes.h"

namespace engine {

// Exact up to rounding (worked in double): along the segment the squared distance is convex
// and quadratic between the points where the segment crosses a face's plane, so its least
// value lies at an end, at such a crossing or at one piece's lowest point.
float SegmentBoxDistance(const Vec3& a, const Vec3& b, const Vec3& halfExtents);

} // namespace engine
