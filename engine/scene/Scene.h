#pragma once
// The objects of one open scene and the bookkeeping of their lifecycle: which components
// get per-frame calls, which still wait for their first-frame set-up, and what is to be
// destroyed at the end of the frame. A scene is "staged" while it is being built (no hooks
// run) and "live" once activated.
#include <cstdint>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/GameObject.h"

namespace engine {

class Scene {
public:
    explicit Scene(std::string name = "");
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& Name() const { return _name; }
    bool IsLive() const { return _live; }

    std::size_t RootCount() const { return _roots.size(); }
    GameObject* GetRoot(std::size_t index) const { return index < _roots.size() ? _roots[index].get() : nullptr; }

    // A new empty object under `parent` (or at the root); its hooks run now when live.
    GameObject* CreateObject(std::string name, Transform* parent = nullptr);
    // Takes a built tree (from another, staged scene or made by hand) and places it under
    // `parent` or at the root; on a live scene its objects are created now.
    GameObject* Adopt(std::unique_ptr<GameObject> root, Transform* parent = nullptr);

    // Lookups over active objects, depth-first in sibling order. A name with '/' is a path
    // from a root ("Canvas/StartUI/Tap").
    GameObject* FindObject(std::string_view nameOrPath) const;
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindAllWithTag(std::string_view tag) const;
    template <class T>
    T* FindObjectOfType() const {
        for (Component* c : CandidatesOf<T>())
            if (c->IsActiveAndEnabled()) return static_cast<T*>(c);
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType() const {
        std::vector<T*> out;
        for (Component* c : CandidatesOf<T>())
            if (c->IsActiveAndEnabled()) out.push_back(static_cast<T*>(c));
        return out;
    }
    // Every component of the scene, in creation order (holes are nullptr).
    const std::vector<Component*>& Components() const { return _dispatch; }

    // --- Used by the World's frame loop. ---
    void Activate();
    void RunPendingStarts();
    void DispatchUpdate();
    void DispatchLateUpdate();
    void MarkDestroy(GameObject& object);
    void MarkDestroy(Component& component);
    bool HasPendingDestroys() const { return !_destroyObjects.empty() || !_destroyComponents.empty(); }
    void FlushDestroyed();
    // Runs the destruction hooks of every object and deletes them all.
    void Unload();

private:
    // Every component of type T (running or not), in creation order. The scan is cached per
    // type until a component is added or removed, so lookups by type stay cheap per frame.
    template <class T>
    const std::vector<Component*>& CandidatesOf() const {
        TypeQuery& q = _typeQueries[std::type_index(typeid(T))];
        if (q.generation != _generation) {
            q.components.clear();
            for (Component* c : _dispatch)
                if (c && dynamic_cast<T*>(c)) q.components.push_back(c);
            q.generation = _generation;
        }
        return q.components;
    }
    struct TypeQuery {
        std::uint64_t generation = ~std::uint64_t(0);
        std::vector<Component*> components;
    };

    friend class GameObject;
    friend class Transform;
    friend class Component;

    void Register(Component& c);
    void Unregister(Component& c);
    void ObjectBecameLive(GameObject& object);
    void ComponentBecameLive(Component& c);
    void RunEnable(Component& c);
    void RunDisable(Component& c);
    static void MarkTree(GameObject& object);
    void RunDestroyHooks(GameObject& object);
    void DeleteObject(GameObject& object);
    void AttachRoot(std::unique_ptr<GameObject> root, int index = -1);
    std::unique_ptr<GameObject> DetachRoot(GameObject& root);
    void CompactDispatch();
    // Whether the frame loop calls c's Update / LateUpdate now: started, running, not being
    // destroyed (and, for LateUpdate, not idle). Kept in the lists' call flags below.
    static bool CallsUpdate(const Component& c);
    static bool CallsLateUpdate(const Component& c);
    // Refreshes c's call flags after one of the states they follow changed.
    void Relist(const Component& c);

    std::string _name;
    bool _live = false;
    std::vector<std::unique_ptr<GameObject>> _roots;
    std::vector<Component*> _dispatch;
    // The components of _dispatch whose type has an Update, a LateUpdate: same order. Beside
    // each list, one flag per place: whether its component is to be called now. The frame
    // loop reads the flags, packed together, and touches only the components it calls.
    std::vector<Component*> _updates;
    std::vector<Component*> _lateUpdates;
    std::vector<std::uint8_t> _updateCalls;
    std::vector<std::uint8_t> _lateUpdateCalls;
    std::size_t _dispatchHoles = 0;
    std::vector<Handle<Component>> _pendingStarts;
    std::vector<Handle<GameObject>> _destroyObjects;
    std::vector<Handle<Component>> _destroyComponents;
    std::uint64_t _generation = 0; // changes whenever a component joins or leaves
    mutable std::unordered_map<std::type_index, TypeQuery> _typeQueries;
};

} // namespace engine
