/*
 * Gives each RenderTexture its framebuffer and attachments on the GPU, made on first use. Bind and
 * TextureOf both go through Get, which finds or builds the entry under the texture's address.
 * Entries hold weak references, so they do not keep a texture alive; DropUnused frees those whose
 * texture is gone, and the destructor frees the rest.
 */
#include "engine/render/GlTargets.h"

#include "engine/base/Log.h"

namespace engine {
namespace {

GLuint MakeTexture(GLenum format, int w, int h) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexStorage2D(GL_TEXTURE_2D, 1, format, w, h);
    // Depth formats cannot be filtered linearly in GLES 3 without a compare mode; with GL_LINEAR
    // the texture would be incomplete.
    const GLint filter = format == GL_RGBA8 ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

} // namespace

GlTargets::~GlTargets() {
    for (auto& [key, t] : _targets) Free(t);
}

void GlTargets::Free(Target& t) {
    // Attachments that were never made are 0, which GL's delete calls ignore.
    glDeleteFramebuffers(1, &t.framebuffer);
    glDeleteTextures(1, &t.color);
    if (t.depthIsTexture) glDeleteTextures(1, &t.depth);
    else glDeleteRenderbuffers(1, &t.depth);
}

GlTargets::Target& GlTargets::Get(const std::shared_ptr<RenderTexture>& texture) {
    auto it = _targets.find(texture.get());
    // An address can be reused by a new texture after the old one died, so the weak reference has
    // to match too; a stale entry is freed and rebuilt.
    if (it != _targets.end() && it->second.texture.lock() == texture) return it->second;
    if (it != _targets.end()) {
        Free(it->second);
        _targets.erase(it);
    }
    Target t;
    t.texture = texture;
    // GL rejects storage with a zero side.
    const int w = std::max(1, texture->Width()), h = std::max(1, texture->Height());
    const GLenum depthFormat = texture->DepthBits() > 16 ? GL_DEPTH_COMPONENT24 : GL_DEPTH_COMPONENT16;
    glGenFramebuffers(1, &t.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    if (texture->Format() == RenderTextureFormat::Depth) {
        t.depth = MakeTexture(GL_DEPTH_COMPONENT24, w, h);
        t.depthIsTexture = true;
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, t.depth, 0);
        // A depth-only target has no colour attachment to write to.
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
    } else {
        t.color = MakeTexture(GL_RGBA8, w, h);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.color, 0);
        if (texture->DepthBits() > 0) {
            glGenRenderbuffers(1, &t.depth);
            glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
            glRenderbufferStorage(GL_RENDERBUFFER, depthFormat, w, h);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
        }
    }
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        Log::Error("render texture " + std::to_string(w) + "x" + std::to_string(h) + " cannot be drawn into");
    return _targets.insert_or_assign(texture.get(), t).first->second;
}

void GlTargets::Bind(const std::shared_ptr<RenderTexture>& texture) {
    // Get binds a framebuffer only while creating it, so a cached one still needs this call.
    glBindFramebuffer(GL_FRAMEBUFFER, Get(texture).framebuffer);
}

GLuint GlTargets::TextureOf(const std::shared_ptr<RenderTexture>& texture) {
    // Binding 0 leaves the unit without a texture.
    if (!texture) return 0;
    const Target& t = Get(texture);
    return t.depthIsTexture ? t.depth : t.color;
}

void GlTargets::DropUnused() {
    for (auto it = _targets.begin(); it != _targets.end();) {
        if (it->second.texture.expired()) {
            Free(it->second);
            it = _targets.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace engine
