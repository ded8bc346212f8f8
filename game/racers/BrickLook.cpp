#include "game/racers/BrickLook.h"

#include <algorithm>
#include <cmath>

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

void BrickLook::Sway(const Vec3& offset, const engine::Quat& tilt) {
    if (engine::GameObject* v = _visual.Get()) {
        v->transform().SetLocalPosition(_restPosition + offset);
        v->transform().SetLocalRotation(tilt * _restRotation);
    }
}

void BrickLook::Rest() {
    if (engine::GameObject* v = _visual.Get()) {
        v->transform().SetLocalPosition(_restPosition);
        v->transform().SetLocalRotation(_restRotation);
        v->transform().SetLocalScale(_restScale);
    }
}

void BrickLook::Pop() {
    if (!_visual) return;
    Rest();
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
