/*
 * Keeps a scene node's own state in step with the scene holding it. Attaching a component hands it
 * to the scene for dispatch, and to its live hooks when the scene is live; moving to another scene
 * registers the components anew, down through the children. A change of active flag is combined
 * with the parent's state and pushed down the tree, running hooks on the way.
 */
#include "engine/scene/GameObject.h"

#include "engine/base/Log.h"
#include "engine/base/Text.h"
#include "engine/scene/Layers.h"
#include "engine/scene/Scene.h"

namespace engine {

GameObject::GameObject(std::string name) : _name(std::move(name)) {}

GameObject::~GameObject() {
    // Children go first (the transform owns them), then our components.
    while (!_transform._children.empty()) _transform._children.pop_back();
    // The scene's lists hold raw pointers, so the components leave them before being deleted.
    if (_scene)
        for (auto& c : _components) _scene->Unregister(*c);
    _components.clear();
    ForgetLookups();
}

void GameObject::SetLayer(int layer) {
    if (!Layers::IsValid(layer)) {
        Log::Error(Cat("GameObject \"", _name, "\": layer ", layer, " is outside 0..", Layers::kMax));
        return;
    }
    if (layer == _layer) return;
    _layer = layer;
    if (TransformListener* listener = _transform.Listener()) listener->OnLayerChanged(_transform);
}

void GameObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    // An object without a parent counts as standing under an active one.
    const Transform* parent = _transform.Parent();
    RefreshActive(parent ? parent->gameObject().ActiveInHierarchy() : true);
}

Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
    Component* raw = component.get();
    Attach(std::move(component));
    return raw;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    c._owner = this;
    _components.push_back(std::move(component));
    // A cached nullptr for this component's type would otherwise hide it from GetComponent.
    ForgetLookups();
    if (_scene) {
        _scene->Register(c);
        if (_scene->IsLive()) _scene->ComponentBecameLive(c);
    }
}

void GameObject::RefreshActive(bool parentActive) {
    const bool now = parentActive && _activeSelf;
    const bool changed = now != _activeInHierarchy;
    _activeInHierarchy = now;
    // Outside a live scene the flags still change but no hooks run; Scene::Adopt relies on this.
    const bool live = _scene && _scene->IsLive() && !_destroyPending;
    if (changed && live) {
        // Index loops: hooks may add components or children while we walk.
        for (std::size_t i = 0; i < _components.size(); ++i) {
            Component& c = *_components[i];
            if (now) _scene->ComponentBecameLive(c);
            else if (c._running) _scene->RunDisable(c);
        }
    }
    // Children depend only on this result: switching the parent off above an object already
    // switched off itself changes nothing below.
    if (!changed) return;
    for (std::size_t i = 0; i < _transform._children.size(); ++i)
        _transform._children[i]->RefreshActive(now);
}

void GameObject::SetSceneRecursive(Scene* scene) {
    if (_scene != scene) {
        if (_scene)
            for (auto& c : _components) _scene->Unregister(*c);
        _scene = scene;
        if (_scene)
            for (auto& c : _components) _scene->Register(*c);
    }
    for (auto& child : _transform._children) child->SetSceneRecursive(scene);
}

} // namespace engine
