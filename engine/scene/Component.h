#pragma once
// Base of all behaviour attached to scene objects. The engine calls the hooks below; game
// code overrides the ones it needs. Order within a frame: see World.h.
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/scene/Handle.h"
#include "engine/scene/Object.h"

namespace engine {

class GameObject;
class Transform;
class Collider;
struct Collision;
struct ComponentType;

class Component : public Object {
public:
    Component() = default;
    ~Component() override = default;

    GameObject& gameObject() const { return *_owner; }
    Transform& transform() const;

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    // Enabled and its object active in the hierarchy: the state in which hooks run.
    bool IsActiveAndEnabled() const { return _running; }
    // Destroy() was called; the component goes at the end of the frame.
    bool IsDestroyPending() const { return _destroyPending; }

    // Its place among its scene's components: later-created ones have higher numbers
    // (-1 outside a scene).
    int SceneOrder() const { return _dispatchIndex; }

    // The registered type of this component, or nullptr for unregistered types.
    const ComponentType* Type() const { return _type; }

    // --- Hooks, called by the engine only. ---
    // Creation: inside the call that creates the object (or on its first activation
    // when it was created inactive).
    virtual void Awake() {}
    // First-frame set-up: after the creating call returned, before the first Update.
    virtual void Start() {}
    virtual void Update() {}
    // After every Update of the frame (cameras).
    virtual void LateUpdate() {}
    virtual void OnEnable() {}
    virtual void OnDisable() {}
    // When the component or its object is destroyed (only if Awake ran).
    virtual void OnDestroy() {}
    virtual void OnTriggerEnter(Collider& other) {}
    virtual void OnTriggerExit(Collider& other) {}
    virtual void OnCollisionEnter(const Collision& collision) {}

protected:
    // A component whose LateUpdate would do nothing at all until one of its own calls changes
    // that may say so: the frame loop passes over it until it says otherwise.
    void SetLateUpdateIdle(bool idle);

private:
    friend class GameObject;
    friend class Scene;
    friend class World;
    friend class ComponentRegistry;
    template <class T, class... Args>
    friend std::unique_ptr<T> MakeComponent(Args&&... args);

    GameObject* _owner = nullptr;
    const ComponentType* _type = nullptr;
    int _dispatchIndex = -1;
    int _updateIndex = -1;
    int _lateUpdateIndex = -1;
    // Cleared for types known not to override the hook (MakeComponent): the frame loop
    // then skips them. True otherwise, so a component made any other way is always called.
    bool _hasUpdate = true;
    bool _hasLateUpdate = true;
    bool _enabled = true;
    bool _awoken = false;
    bool _started = false;
    bool _startQueued = false;
    bool _running = false; // OnEnable called, OnDisable not yet
    bool _destroyPending = false;
    bool _lateUpdateIdle = false;
};

// Whether T declares its own Update / LateUpdate (or inherits one from a class between it and
// Component). An override the check cannot see (not public) counts as one.
template <class T>
constexpr bool OverridesUpdate() {
    if constexpr (requires { &T::Update; }) return !std::is_same_v<decltype(&T::Update), void (Component::*)()>;
    else return true;
}
template <class T>
constexpr bool OverridesLateUpdate() {
    if constexpr (requires { &T::LateUpdate; }) return !std::is_same_v<decltype(&T::LateUpdate), void (Component::*)()>;
    else return true;
}

// Makes a component of type T that the frame loop calls only for the hooks T overrides.
template <class T, class... Args>
std::unique_ptr<T> MakeComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    Component& base = *c;
    base._hasUpdate = OverridesUpdate<T>();
    base._hasLateUpdate = OverridesLateUpdate<T>();
    return c;
}

} // namespace engine
