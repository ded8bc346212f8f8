#pragma once
// The bricks a robot must carry to take a shortcut. The robots' rule reads it from the local z
// scale s of the shortcut's node: the stack must hold more than (7 s - 10 - cloud run) / 0.7
// bricks, the cloud run being the time a robot has spent on a cloud times its speed. So the
// z scale of a shortcut is its brick need, not its length; the level builder chooses it from
// what paving the strip costs, and the level check refuses one no robot could ever reach.
// Header only, free of the engine, so the level tools share it.
#include <algorithm>
#include <cmath>

// A robot takes the shortcut when its stack holds more bricks than this.
inline float ShortCutStackToExceed(float scaleZ, float cloudRun = 0) { return (scaleZ * 7 - 10 - cloudRun) / 0.7f; }

// The smallest stack that takes a shortcut of z scale `scaleZ` without a cloud.
inline int ShortCutLeastStack(float scaleZ) {
    return std::max(0, int(std::floor(ShortCutStackToExceed(scaleZ))) + 1);
}

// The z scale whose least stack is `bricks` (halfway between two stack sizes, clear of rounding).
inline double ShortCutScaleFor(int bricks) { return (0.7 * (std::max(bricks, 0) - 0.5) + 10) / 7; }

// Bricks spent per unit of a shortcut: a robot on one runs 1.2 x 1.5 times the racers' 10 units
// a second and lays a brick at most every 0.08 s off the road.
constexpr double kShortCutBricksPerUnit = (1 / 0.08) / (10 * 1.2 * 1.5);

// The stack that paves a strip of `length` units.
inline int ShortCutBricksToPave(double length) { return int(std::ceil(length * kShortCutBricksPerUnit)); }
