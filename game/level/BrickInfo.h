#pragma once
// Where one brick of a spawner sat when the level started, relative to the spawner, so a
// refilled brick lands exactly where the level designer put it.
#include "engine/base/MathTypes.h"

class BrickInfo {
public:
    engine::Vec3 localPosition{0.0f};
    engine::Vec3 localScale{1.0f};
    engine::Vec3 localEulerAngles{0.0f}; // degrees
};
