#pragma once
// Draws the object's MeshFilter mesh with its own material.
#include "engine/render/Material.h"
#include "engine/scene/Component.h"

namespace engine {

class MeshRenderer : public Component {
public:
    Material material;
    bool castShadows = true;
};

} // namespace engine
