#pragma once
// Where content sits inside a box: text in its label, children in a layout group. Files
// name the values as written here ("MiddleCenter").
namespace engine {

enum class Alignment {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

// 0 for left, 0.5 for centre, 1 for right.
inline float HorizontalFraction(Alignment a) { return float(int(a) % 3) * 0.5f; }
// 0 for upper, 0.5 for middle, 1 for lower (measured downward from the top).
inline float VerticalFraction(Alignment a) { return float(int(a) / 3) * 0.5f; }

} // namespace engine
