#pragma once
// How a surface looks: a colour, lit or unlit, and an optional texture name. Renderers hold
// their own copy, so changing one object's colour never changes another's.
#include <string>

#include "engine/base/MathTypes.h"

namespace engine {

struct Material {
    std::string name;
    Color color;
    bool unlit = false;
    std::string texture; // asset name, empty for none
    bool operator==(const Material&) const = default;
};

} // namespace engine
