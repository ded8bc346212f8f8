#include "game/racers/BrickLook.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/render/MeshRenderer.h"
#include "engine/scene/World.h"

using engine::Vec3;

void BrickLook::Awake() {
    engine::MeshRenderer* renderer = gameObject().GetComponentInChildren<engine::MeshRenderer>(true);
    // A brick drawn by its own object has no separate visual: moving it would move the brick.
    if (!renderer || &renderer->gameObject() == &gameObject()) return;
    _visual = &renderer->gameObject();
    const engine::Transform& t = _visual->transform();
    _restPosition = t.LocalPosition();
    _restRotation = t.LocalRotation();
    _restScale = t.LocalScale();
    SetEnabled(false); // only a pop needs the frame update
}

namespace {
template <class T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}
} // namespace

void BrickLook::Sway(const Vec3& offset, const engine::Quat& tilt) {
    // The visual is this look's own: nothing but its calls sets its local pose, so after the
    // same offset and tilt (to the bit) it holds already what they would set.
    if (Holds(offset, tilt)) return;
    engine::GameObject* v = _visual.Get();
    if (!v) return;
    v->transform().SetLocalPosition(_restPosition + offset);
    v->transform().SetLocalRotation(tilt * _restRotation);
    _swayed = true;
    _swayOffset = offset;
    _swayTilt = tilt;
}

bool BrickLook::Holds(const Vec3& offset, const engine::Quat& tilt) const {
    return _swayed && SameBits(offset, _swayOffset) && SameBits(tilt, _swayTilt);
}

engine::Quat BrickLook::TiltAboutZ(float degrees) {
    // QuatFromEuler turns about y, x and z in turn: its turns about y and x by +0 are exactly
    // (1, +0, +0, +0), and their product with z's (c, 0 s, 0 s, s) is that quaternion with
    // +0 in x and y (each is a sum with the term 0 c = +0) and s + 0 in z (s unless s is -0).
    const engine::Quat z = glm::angleAxis(glm::radians(degrees), Vec3(0, 0, 1));
    return engine::Quat(z.w, 0.0f, 0.0f, z.z + 0.0f);
}

void BrickLook::Rest() {
    _swayed = false;
    if (engine::GameObject* v = _visual.Get()) {
        v->transform().SetLocalPosition(_restPosition);
        v->transform().SetLocalRotation(_restRotation);
        v->transform().SetLocalScale(_restScale);
    }
}

void BrickLook::Pop() {
    if (!_visual) return;
    Rest(); // no sway stands after it
    _popTime = 0;
    _visual->transform().SetLocalScale(_restScale * PopScale(0));
    SetEnabled(true);
}

float BrickLook::PopScale(float s) {
    if (s >= kPopSeconds) return 1;
    const float t = std::max(0.0f, s) / kPopSeconds;
    // From 60% up past full size to 125% at a third of the way, then a damped settle.
    if (t < 1.0f / 3.0f) return 0.6f + 0.65f * (t * 3.0f);
    const float u = (t - 1.0f / 3.0f) * 1.5f; // 0..1
    return 1.0f + 0.25f * std::cos(u * 3.14159265f * 1.5f) * (1.0f - u);
}

void BrickLook::Update() {
    engine::GameObject* v = _visual.Get();
    if (!v) return SetEnabled(false);
    _popTime += engine::World::Current()->Clock().deltaTime;
    v->transform().SetLocalScale(_restScale * PopScale(_popTime));
    if (_popTime >= kPopSeconds) SetEnabled(false);
}
