/*
 * Computes a camera's view and projection, picks and orders a scene's cameras, and converts camera
 * settings to and from JSON. The matrices are worked out afresh on each call from the object's
 * transform, the lens settings and the current target's aspect, so nothing needs refreshing after
 * a change. The two name tables serve both reading and writing, so renaming an entry changes what
 * is accepted as well as what is written.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <array>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/input/Input.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"

namespace engine {
namespace {
// Must stay in enum order, since the codec casts between index and enum value: "Depth" is index 2,
// the value of CameraClearFlags::Depth.
constexpr std::array<const char*, 4> kClearNames = {"Skybox", "SolidColor", "Depth", "Nothing"};
constexpr std::array<std::pair<const char*, DepthTextureMode>, 3> kModeNames = {{
    {"Depth", DepthTextureMode::Depth},
    {"DepthNormals", DepthTextureMode::DepthNormals},
    {"MotionVectors", DepthTextureMode::MotionVectors},
}};
} // namespace

void Camera::SetReplacementShader(std::shared_ptr<const Shader> shader, std::string tag) {
    _replacement = std::move(shader);
    _replacementTag = std::move(tag);
}

void Camera::ResetReplacementShader() {
    _replacement.reset();
    _replacementTag.clear();
}

int Camera::PixelWidth() const { return targetTexture ? targetTexture->Width() : Screen::Width(); }
int Camera::PixelHeight() const { return targetTexture ? targetTexture->Height() : Screen::Height(); }

// Copies member by member, so a new setting must be added here too. The target texture is shared,
// not duplicated: both cameras then draw into the same one.
void Camera::CopyFrom(const Camera& o) {
    orthographic = o.orthographic;
    fieldOfView = o.fieldOfView;
    orthographicSize = o.orthographicSize;
    nearClipPlane = o.nearClipPlane;
    farClipPlane = o.farClipPlane;
    clearFlags = o.clearFlags;
    backgroundColor = o.backgroundColor;
    depth = o.depth;
    cullingMask = o.cullingMask;
    depthTextureMode = o.depthTextureMode;
    targetTexture = o.targetTexture;
    _replacement = o._replacement;
    _replacementTag = o._replacementTag;
}

Mat4 Camera::ViewMatrix() const {
    const Transform& t = transform();
    const Vec3 eye = t.Position();
    // lookAtLH takes a point to look at, not a direction, hence the eye plus forward.
    return glm::lookAtLH(eye, eye + t.Forward(), t.Up());
}

Mat4 Camera::ProjectionMatrix() const {
    const float aspect = Aspect();
    if (orthographic) {
        // The size is half the height: 5 at an aspect of 2 gives w = 10, a view 20 wide and 10
        // high.
        const float h = orthographicSize, w = h * aspect;
        return glm::orthoLH_NO(-w, w, -h, h, nearClipPlane, farClipPlane);
    }
    return glm::perspectiveLH_NO(glm::radians(fieldOfView), aspect, nearClipPlane, farClipPlane);
}

Camera* Camera::Main() {
    World* world = World::Current();
    if (!world) return nullptr;
    for (Camera* c : world->ActiveScene().FindObjectsOfType<Camera>())
        if (c->gameObject().CompareTag("MainCamera")) return c;
    return nullptr;
}

std::vector<Camera*> Camera::AllInRenderOrder(const Scene& scene) {
    std::vector<Camera*> cameras = scene.FindObjectsOfType<Camera>();
    // The sort must be stable for ties to keep scene order: depths 1, 0, 0 come out as second,
    // third, first.
    std::stable_sort(cameras.begin(), cameras.end(), [](Camera* a, Camera* b) { return a->depth < b->depth; });
    return cameras;
}

void FieldCodec<CameraClearFlags>::Read(const Json& j, CameraClearFlags& v, FieldReader& r) {
    for (std::size_t i = 0; i < kClearNames.size(); ++i)
        if (j.is_string() && j.get<std::string>() == kClearNames[i]) {
            v = CameraClearFlags(i);
            return;
        }
    r.Fail("expected one of Skybox, SolidColor, Depth, Nothing");
}

Json FieldCodec<CameraClearFlags>::Write(const CameraClearFlags& v, const FieldWriter&) {
    return kClearNames[std::size_t(v)];
}

void FieldCodec<DepthTextureMode>::Read(const Json& j, DepthTextureMode& v, FieldReader& r) {
    if (!j.is_array()) r.Fail("expected a list of Depth, DepthNormals, MotionVectors");
    // Starts from None so that [] clears the modes and earlier flags do not linger. ["Depth",
    // "MotionVectors"] then builds 1 | 4 = 5, and a repeated name changes nothing.
    v = DepthTextureMode::None;
    for (const Json& name : j) {
        auto it = std::find_if(kModeNames.begin(), kModeNames.end(),
                               [&](const auto& m) { return name.is_string() && name.get<std::string>() == m.first; });
        if (it == kModeNames.end()) r.Fail("unknown depth texture mode (expected Depth, DepthNormals, MotionVectors)");
        v = v | it->second;
    }
}

Json FieldCodec<DepthTextureMode>::Write(const DepthTextureMode& v, const FieldWriter&) {
    Json out = Json::array();
    // Names come out in table order, whatever order they were read in; None gives an empty list.
    for (const auto& [name, flag] : kModeNames)
        if (HasFlag(v, flag)) out.push_back(name);
    return out;
}

void RegisterCamera(ComponentRegistry& registry) {
    // The target texture and the replacement shader are not among these fields.
    registry.Add<Camera>("Camera")
        .Field("orthographic", &Camera::orthographic)
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("clearFlags", &Camera::clearFlags)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("depth", &Camera::depth)
        .Field("cullingMask", &Camera::cullingMask)
        .Field("depthTextureMode", &Camera::depthTextureMode);
}

} // namespace engine
