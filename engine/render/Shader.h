#pragma once
// Shaders as the scene sees them: a name and sub-shaders, each with tags and the renderer's
// program that draws it. A camera with a replacement shader draws each object with the
// sub-shader whose value of the replacement tag matches the object's own (the object's
// material says its tags); objects without a match are not drawn.
//
// Textures published to all shaders by name ("_CameraNormalsTexture") live here too.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/render/RenderTexture.h"

namespace engine {

struct Material;

struct SubShader {
    std::map<std::string, std::string> tags;
    std::string program; // the renderer's program: "lit", "unlit", "water", "normals", "depth"
};

struct Shader {
    std::string name;
    std::vector<SubShader> subShaders;

    // The built-in shader of that name ("normals": view-space normals of opaque objects),
    // or nullptr.
    static std::shared_ptr<const Shader> Find(const std::string& name);

    // The sub-shader for an object whose tag `tag` has value `value`, or nullptr.
    const SubShader* Match(const std::string& tag, const std::string& value) const;

    // Global textures, read by every shader that names them.
    static void SetGlobalTexture(const std::string& name, std::shared_ptr<RenderTexture> texture);
    static std::shared_ptr<RenderTexture> GetGlobalTexture(const std::string& name);
    static void ClearGlobalTextures();
};

// A material's value of a shader tag: "RenderType" is "Transparent" for water (drawn over
// what lies beneath it, and left out of depth textures) and "Opaque" for every other mesh.
std::string MaterialTag(const Material& material, const std::string& tag);
bool IsTransparent(const Material& material);

} // namespace engine
