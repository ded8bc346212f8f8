/*
 * Carries materials between JSON and memory and registers the components that drawing needs. Read
 * starts from a default material and hands each key to the codec or range check for its type, so a
 * key left out means its default. Write leaves out empty, false and default values, except the
 * colour, and must use the same key names as Read.
 */
#include "engine/render/RenderComponents.h"

#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TextMesh.h"

namespace engine {

namespace {

// A number of a material that must lie in [lo, hi], or in (lo, hi] when `aboveLo`;
// `range` says so in messages.
void ReadBounded(const Json& j, float& v, FieldReader& r, float lo, float hi, const char* range,
                 bool aboveLo = false) {
    // The value is stored before its range is tested, so a refused number is already in `v` when
    // Fail is called.
    v = ReadFloat(j, r, "expected a number");
    // With `aboveLo` the lower end itself is refused: a scale of 0 fails while 64 passes.
    if ((aboveLo ? v <= lo : v < lo) || v > hi) r.Fail("number " + j.dump() + " is outside " + range);
}

} // namespace

void FieldCodec<Material>::Read(const Json& j, Material& m, FieldReader& r) {
    if (!j.is_object()) r.Fail("expected a material object");
    // Reset first, so a material read into again keeps nothing from before.
    m = Material{};
    for (auto it = j.begin(); it != j.end(); ++it) {
        FieldStep step(r, it.key());
        // Compared as views, so a key of another length is passed over without a character read.
        const std::string_view key = it.key();
        if (key == "name") FieldCodec<std::string>::Read(*it, m.name, r);
        else if (key == "color") FieldCodec<Color>::Read(*it, m.color, r);
        else if (key == "unlit") FieldCodec<bool>::Read(*it, m.unlit, r);
        else if (key == "texture") FieldCodec<std::string>::Read(*it, m.texture, r);
        else if (key == "shader") FieldCodec<std::string>::Read(*it, m.shader, r);
        else if (key == "pattern") {
            if (!it->is_string()) r.Fail("expected a pattern name");
            const auto pattern = SurfacePatternByName(it->get<std::string>());
            // The name of None is refused like an unknown one, so a pattern key that is present
            // names a real pattern.
            if (!pattern || *pattern == SurfacePattern::None) r.Fail("unknown pattern " + it->dump());
            m.pattern = *pattern;
        } else if (key == "color2") FieldCodec<Color>::Read(*it, m.color2, r);
        else if (key == "scale") ReadBounded(*it, m.scale, r, 0, 64, "(0, 64]", true);
        else if (key == "shine") ReadBounded(*it, m.shine, r, 0, 1, "[0, 1]");
        else if (key == "metal") ReadBounded(*it, m.metal, r, 0, 1, "[0, 1]");
        else if (key == "glow") ReadBounded(*it, m.glow, r, 0, 1, "[0, 1]");
        else if (key == "bevel") ReadBounded(*it, m.bevel, r, 0, 0.25f, "[0, 0.25]");
        else r.Fail("unknown material key \"" + it.key() + "\"");
    }
}

Json FieldCodec<Material>::Write(const Material& m, const FieldWriter& w) {
    Json out = Json::object();
    if (!m.name.empty()) out["name"] = m.name;
    // Written even when it equals the default.
    out["color"] = FieldCodec<Color>::Write(m.color, w);
    if (m.unlit) out["unlit"] = true;
    if (!m.texture.empty()) out["texture"] = m.texture;
    if (!m.shader.empty()) out["shader"] = m.shader;
    // Taken from Material itself, so a changed default is followed here. It also changes what
    // files that leave the key out mean.
    const Material plain;
    if (m.pattern != plain.pattern) out["pattern"] = std::string(SurfacePatternName(m.pattern));
    if (m.color2 != plain.color2) out["color2"] = FieldCodec<Color>::Write(m.color2, w);
    if (m.scale != plain.scale) out["scale"] = m.scale;
    if (m.shine != plain.shine) out["shine"] = m.shine;
    if (m.metal != plain.metal) out["metal"] = m.metal;
    if (m.glow != plain.glow) out["glow"] = m.glow;
    if (m.bevel != plain.bevel) out["bevel"] = m.bevel;
    return out;
}

void RegisterRenderComponents(ComponentRegistry& registry) {
    // The mesh goes through a getter and a setter, while the renderer's members are bound
    // directly.
    registry.Add<MeshFilter>("MeshFilter").Property("mesh", &MeshFilter::Recipe, &MeshFilter::SetRecipe);
    registry.Add<MeshRenderer>("MeshRenderer")
        .Field("material", &MeshRenderer::material)
        .Field("castShadows", &MeshRenderer::castShadows);
    RegisterTextMesh(registry);
    RegisterCamera(registry);
    RegisterLight(registry);
}

} // namespace engine
