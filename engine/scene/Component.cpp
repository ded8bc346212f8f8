/*
 * Passes changes of a component's flags on to its scene, which runs the hooks and relists the
 * component.
 */
#include "engine/scene/Component.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"

namespace engine {

Transform& Component::transform() const { return _owner->transform(); }

void Component::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    Scene* scene = _owner ? _owner->GetScene() : nullptr;
    // Before Awake, or once destruction is pending, only the flag changes and no hook runs.
    if (!scene || !scene->IsLive() || !_awoken || _destroyPending) return;
    if (enabled && _owner->ActiveInHierarchy()) scene->RunEnable(*this);
    else if (!enabled && _running) scene->RunDisable(*this);
}

void Component::SetLateUpdateIdle(bool idle) {
    if (_lateUpdateIdle == idle) return;
    _lateUpdateIdle = idle;
    if (Scene* scene = _owner ? _owner->GetScene() : nullptr) scene->Relist(*this);
}

} // namespace engine
