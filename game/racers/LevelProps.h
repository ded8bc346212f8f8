#pragma once
// Components that course objects carry; racers read their values when they run into them.
#include <vector>

#include "engine/render/Material.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Handle.h"

// Speed prop (trigger tagged "PropShoes").
class Shoes : public engine::Component {
public:
    float accelFactor = 1.5f;
    float accelTime = 5;
};

// Flight prop (trigger tagged "PropCloud").
class Cloud : public engine::Component {
public:
    float duration = 4;
};

// Brick buff (trigger tagged "PropBrickBuff").
class BrickBuff : public engine::Component {
public:
    float duration = 8;
};

// A portal; its trigger tagged "PortalDoor" is a direct child.
class PortalDoor : public engine::Component {
public:
    engine::Handle<engine::GameObject> exit;
};

// A shortcut trigger on the "ShortCut" layer; counts the robots that took it.
class ShortCut : public engine::Component {
public:
    int passCount = 0;
};

// Marks water volumes (triggers tagged "Hell").
class hell : public engine::Component {
public:
    static inline std::vector<engine::Material> 海水;
    static inline int 类型 = 0;
};
