#include "engine/render/RenderComponents.h"

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextMesh.h"

namespace engine {

void FieldCodec<Material>::Read(const Json& j, Material& m, FieldReader& r) {
    if (!j.is_object()) r.Fail("expected a material object");
    m = Material{};
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() == "name") FieldCodec<std::string>::Read(*it, m.name, r);
        else if (it.key() == "color") FieldCodec<Color>::Read(*it, m.color, r);
        else if (it.key() == "unlit") FieldCodec<bool>::Read(*it, m.unlit, r);
        else if (it.key() == "texture") FieldCodec<std::string>::Read(*it, m.texture, r);
        else if (it.key() == "shader") FieldCodec<std::string>::Read(*it, m.shader, r);
        else r.Fail("unknown material key \"" + it.key() + "\"");
    }
}

Json FieldCodec<Material>::Write(const Material& m, const FieldWriter& w) {
    Json out = Json::object();
    if (!m.name.empty()) out["name"] = m.name;
    out["color"] = FieldCodec<Color>::Write(m.color, w);
    if (m.unlit) out["unlit"] = true;
    if (!m.texture.empty()) out["texture"] = m.texture;
    if (!m.shader.empty()) out["shader"] = m.shader;
    return out;
}

void RegisterRenderComponents(ComponentRegistry& registry) {
    registry.Add<MeshFilter>("MeshFilter").Property("mesh", &MeshFilter::Recipe, &MeshFilter::SetRecipe);
    registry.Add<MeshRenderer>("MeshRenderer")
        .Field("material", &MeshRenderer::material)
        .Field("castShadows", &MeshRenderer::castShadows);
    RegisterTextMesh(registry);
    RegisterCamera(registry);
    RegisterLight(registry);
}

} // namespace engine
