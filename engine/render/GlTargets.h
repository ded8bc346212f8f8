#pragma once
// The GPU side of render textures: a framebuffer with a colour texture and a depth buffer,
// or a depth texture alone. Made on first use, dropped when the texture is gone.
#include <GLES3/gl3.h>

#include <memory>
#include <unordered_map>

#include "engine/render/RenderTexture.h"

namespace engine {

class GlTargets {
public:
    GlTargets() = default;
    ~GlTargets();
    GlTargets(const GlTargets&) = delete;
    GlTargets& operator=(const GlTargets&) = delete;

    // Makes `texture` the framebuffer drawn into.
    void Bind(const std::shared_ptr<RenderTexture>& texture);
    // The texture shaders read (colour, or depth for a depth texture); 0 for none.
    GLuint TextureOf(const std::shared_ptr<RenderTexture>& texture);
    void DropUnused();

private:
    struct Target {
        std::weak_ptr<RenderTexture> texture;
        GLuint framebuffer = 0, color = 0, depth = 0;
        bool depthIsTexture = false;
    };
    Target& Get(const std::shared_ptr<RenderTexture>& texture);
    static void Free(Target& t);
    std::unordered_map<const RenderTexture*, Target> _targets;
};

} // namespace engine
