#pragma once
// How a surface looks: a colour, lit or unlit, an optional texture name and an optional
// special shader ("water": a moving surface that catches the sun). Renderers hold
// their own copy, so changing one object's colour never changes another's.
#include <string>

#include "engine/base/MathTypes.h"

namespace engine {

struct Material {
    std::string name;
    Color color;
    bool unlit = false;
    std::string texture; // asset name, empty for none
    std::string shader;  // empty for the standard lit or unlit surface
    bool operator==(const Material&) const = default;
};

} // namespace engine
