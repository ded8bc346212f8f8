#pragma once
#include "engine/data/ComponentRegistry.h"
#include "engine/data/FieldCodec.h"
#include "engine/render/Material.h"

namespace engine {

// Materials in files: { "color": [r, g, b, a] or "#RRGGBB", "unlit": false, "texture": "",
// "shader": "", "pattern": "stripes", "color2": "#FFFFFF", "scale": 1 (above 0, at most 64),
// "shine", "metal", "glow": 0..1, "bevel": 0..0.25 }. An unknown key or pattern name and a
// number out of its range are refused.
template <>
struct FieldCodec<Material> {
    static void Read(const Json& j, Material& m, FieldReader& r);
    static Json Write(const Material& m, const FieldWriter& w);
};

// Registers MeshFilter, MeshRenderer, TextMesh, Camera and Light.
void RegisterRenderComponents(ComponentRegistry& registry);

} // namespace engine
