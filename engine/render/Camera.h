#pragma once
// A point of view the renderer draws from. Every active camera draws each frame, lowest
// depth first, into its target texture or, without one, the screen. The camera looks along
// its object's +z with +y up.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/FieldCodec.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/scene/Component.h"

namespace engine {

class Scene;

// What the camera clears before drawing.
enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

// Extra textures a camera makes for the shaders, as flags: a depth texture
// ("_CameraDepthTexture"), depth with normals ("_CameraDepthNormalsTexture"), motion vectors.
enum class DepthTextureMode : std::uint32_t { None = 0, Depth = 1, DepthNormals = 2, MotionVectors = 4 };
constexpr DepthTextureMode operator|(DepthTextureMode a, DepthTextureMode b) {
    return DepthTextureMode(std::uint32_t(a) | std::uint32_t(b));
}
constexpr bool HasFlag(DepthTextureMode set, DepthTextureMode flag) {
    return (std::uint32_t(set) & std::uint32_t(flag)) != 0;
}

class Camera : public Component {
public:
    bool orthographic = false;
    float fieldOfView = 60;       // vertical, degrees
    float orthographicSize = 5;   // half the view's height in metres
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 1};
    float depth = 0;              // render order: lower first
    int cullingMask = -1;         // layers drawn, one bit per layer
    DepthTextureMode depthTextureMode = DepthTextureMode::None;
    std::shared_ptr<RenderTexture> targetTexture;

    // Draws each object with `shader`'s sub-shader matched by `tag` (see Shader.h).
    void SetReplacementShader(std::shared_ptr<const Shader> shader, std::string tag);
    void ResetReplacementShader();
    const Shader* ReplacementShader() const { return _replacement.get(); }
    const std::string& ReplacementTag() const { return _replacementTag; }

    // Pixel size of what it draws into: the target texture, else the screen.
    int PixelWidth() const;
    int PixelHeight() const;
    float Aspect() const { return float(PixelWidth()) / float(PixelHeight()); }

    // Every setting of `other`, the replacement shader and target included.
    void CopyFrom(const Camera& other);

    // View and projection for the engine's left-handed space, clip depth -1 to 1.
    Mat4 ViewMatrix() const;
    Mat4 ProjectionMatrix() const;

    // The first active camera on an object tagged "MainCamera", or nullptr.
    static Camera* Main();
    // The scene's active cameras in render order (by depth; ties keep scene order).
    static std::vector<Camera*> AllInRenderOrder(const Scene& scene);

private:
    std::shared_ptr<const Shader> _replacement;
    std::string _replacementTag;
};

template <>
struct FieldCodec<CameraClearFlags> {
    static void Read(const Json& j, CameraClearFlags& v, FieldReader& r);
    static Json Write(const CameraClearFlags& v, const FieldWriter&);
};

// Depth-texture modes in files: a list of flag names, [] for none ("Depth", "DepthNormals",
// "MotionVectors").
template <>
struct FieldCodec<DepthTextureMode> {
    static void Read(const Json& j, DepthTextureMode& v, FieldReader& r);
    static Json Write(const DepthTextureMode& v, const FieldWriter&);
};

void RegisterCamera(ComponentRegistry& registry);

} // namespace engine
