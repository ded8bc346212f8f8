#pragma once
// The bricks a racer spends paving water at the normal pace: off the road it lays a brick at
// most every 0.08 s and runs 1.2 times the racers' 10 units a second while it paves. (A robot
// on a shortcut runs faster: its pace is in ShortCutNeed.h.) Header only, free of the engine,
// so the level tools share it.
#include <cmath>

constexpr double kPavingBricksPerUnit = (1 / 0.08) / (10 * 1.2);

// The bricks that pave `length` units of water (a hair under a whole brick rounds down, so a
// length that is a whole number of bricks is not charged one more for rounding).
inline int PavingBricksToPave(double length) { return int(std::ceil(length * kPavingBricksPerUnit - 1e-6)); }
