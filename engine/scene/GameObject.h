#pragma once
// A node of the scene: name, tag, layer, active flag, transform and components.
// Objects are created through the World (or by loading scenes and templates) and
// destroyed through World::Destroy, which takes effect at the end of the frame.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"

namespace engine {

class Scene;

class GameObject final : public Object {
public:
    explicit GameObject(std::string name = "GameObject");
    ~GameObject() override;

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    const std::string& Tag() const { return _tag; }
    void SetTag(std::string tag) { _tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return _tag == tag; }
    // Layer index 0..Layers::kMax; names live in Layers. A bad index is refused with an error.
    int Layer() const { return _layer; }
    void SetLayer(int layer);

    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const { return _activeInHierarchy; }
    void SetActive(bool active);
    bool IsDestroyPending() const { return _destroyPending; }

    Transform& transform() { return _transform; }
    const Transform& transform() const { return _transform; }
    Scene* GetScene() const { return _scene; }

    // Components.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = MakeComponent<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        Attach(std::move(owned));
        return raw;
    }
    // Adds a component made elsewhere (by the registry's factory).
    Component* AddComponent(std::unique_ptr<Component> component);

    // The first component that is a T and not being destroyed. Each type's answer is kept
    // until the object's components change: hot lookups (a widget's rectangle, a racer's
    // parts) cost a short scan, not a type test per component.
    template <class T>
    T* GetComponent() const {
        const std::type_info* type = &typeid(T);
        for (const Lookup& l : _lookups)
            if (l.type == type) return static_cast<T*>(l.found);
        T* found = nullptr;
        for (const auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->_destroyPending) {
                found = t;
                break;
            }
        _lookups.push_back(Lookup{type, found});
        return found;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        for (const auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->_destroyPending) out.push_back(t);
        return out;
    }
    // Self first, then descendants depth-first; inactive objects only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !_activeInHierarchy) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (std::size_t i = 0; i < _transform.ChildCount(); ++i)
            if (T* t = _transform.GetChild(i)->gameObject().GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        CollectInChildren<T>(out, includeInactive);
        return out;
    }
    // Self first, then ancestors.
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = &_transform; t; t = t->Parent())
            if (T* c = t->gameObject().GetComponent<T>()) return c;
        return nullptr;
    }

    const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

    // Changes whenever a child or a component comes or goes anywhere below this object (this
    // one included), or children change order: caches of walks over the subtree compare it.
    std::uint64_t SubtreeGeneration() const { return _subtreeGeneration; }

private:
    friend class Transform;
    friend class Scene;
    friend class World;
    friend void NoteSubtreeChanged(GameObject* object);

    template <class T>
    void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !_activeInHierarchy) return;
        for (T* t : GetComponents<T>()) out.push_back(t);
        for (std::size_t i = 0; i < _transform.ChildCount(); ++i)
            _transform.GetChild(i)->gameObject().CollectInChildren<T>(out, includeInactive);
    }

    void Attach(std::unique_ptr<Component> component);
    // Called whenever the list of components or their being destroyed changes.
    void ForgetLookups() const { _lookups.clear(); }
    // Recomputes activeInHierarchy below a change and runs enable/disable hooks.
    void RefreshActive(bool parentActive);
    void SetSceneRecursive(Scene* scene);

    std::string _name;
    std::string _tag = "Untagged";
    int _layer = 0;
    bool _activeSelf = true;
    bool _activeInHierarchy = true;
    bool _destroyPending = false;
    Scene* _scene = nullptr;
    Transform _transform{*this};
    std::vector<std::unique_ptr<Component>> _components;
    struct Lookup {
        const std::type_info* type;
        void* found; // a T* for that type, or nullptr
    };
    mutable std::vector<Lookup> _lookups;
    std::uint64_t _subtreeGeneration = 0;
};

} // namespace engine
