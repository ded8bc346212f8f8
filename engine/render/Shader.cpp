/*
 * Looks up built-in shaders by name, picks the sub-shader that fits an object and keeps one table
 * of named textures. MaterialTag gives the value that Match compares: water yields "Transparent",
 * which "normals" does not list, so Match returns nullptr. The table shares ownership, so a
 * published texture lives at least until it is replaced or cleared.
 */
#include "engine/render/Shader.h"

#include "engine/render/Material.h"

namespace engine {
namespace {
std::map<std::string, std::shared_ptr<RenderTexture>>& Globals() {
    static std::map<std::string, std::shared_ptr<RenderTexture>> globals;
    return globals;
}
} // namespace

std::shared_ptr<const Shader> Shader::Find(const std::string& name) {
    if (name == "normals") {
        static const auto normals = std::make_shared<const Shader>(
            Shader{"normals", {SubShader{{{"RenderType", "Opaque"}}, "normals"}}});
        return normals;
    }
    return nullptr;
}

// The first match in list order wins. The result points into subShaders, so it is good only while
// that vector stays unchanged.
const SubShader* Shader::Match(const std::string& tag, const std::string& value) const {
    for (const SubShader& s : subShaders) {
        auto it = s.tags.find(tag);
        if (it != s.tags.end() && it->second == value) return &s;
    }
    return nullptr;
}

void Shader::SetGlobalTexture(const std::string& name, std::shared_ptr<RenderTexture> texture) {
    Globals()[name] = std::move(texture);
}

std::shared_ptr<RenderTexture> Shader::GetGlobalTexture(const std::string& name) {
    auto it = Globals().find(name);
    return it == Globals().end() ? nullptr : it->second;
}

void Shader::ClearGlobalTextures() { Globals().clear(); }

bool IsTransparent(const Material& material) { return material.shader == "water"; }

std::string MaterialTag(const Material& material, const std::string& tag) {
    if (tag == "RenderType") return IsTransparent(material) ? "Transparent" : "Opaque";
    return "";
}

} // namespace engine
