/*
 * Owns the root objects and drives their components from awakening to deletion. Registered
 * components get places in dispatch lists, with a byte flag beside each update place that says
 * whether to call it. Going live runs Awake and OnEnable and queues Start; RunPendingStarts then
 * opens the way to updates. Destruction is first marked and later carried out by FlushDestroyed,
 * which runs the closing hooks before deleting. State changes that affect updating must be
 * followed by Relist, or the flags go stale.
 */
#include "engine/scene/Scene.h"

#include <algorithm>

#include "engine/scene/Hierarchy.h"

namespace engine {

Scene::Scene(std::string name) : _name(std::move(name)) {}

Scene::~Scene() {
    // Objects unregister their components from _dispatch as they go: delete them while
    // the rest of the scene still exists. No hooks run here; Unload() runs them.
    _live = false;
    while (!_roots.empty()) _roots.pop_back();
}

GameObject* Scene::CreateObject(std::string name, Transform* parent) {
    return Adopt(std::make_unique<GameObject>(std::move(name)), parent);
}

GameObject* Scene::Adopt(std::unique_ptr<GameObject> root, Transform* parent) {
    GameObject* raw = root.get();
    // A parent from another scene is ignored and the object becomes a root here.
    if (parent && parent->gameObject().GetScene() == this) {
        parent->AttachChild(std::move(root));
        raw->transform().MarkDirty();
    } else {
        AttachRoot(std::move(root));
    }
    raw->SetSceneRecursive(this);
    const Transform* p = raw->transform().Parent();
    // Recompute the active state against the new parent without running hooks yet.
    const bool wasLive = _live;
    // RefreshActive runs hooks only where the active state changes, which would miss an object
    // that was active all along. ObjectBecameLive below covers both cases.
    _live = false;
    raw->RefreshActive(p ? p->gameObject().ActiveInHierarchy() : true);
    _live = wasLive;
    if (_live) ObjectBecameLive(*raw);
    return raw;
}

void Scene::AttachRoot(std::unique_ptr<GameObject> root, int index) {
    root->transform()._parent = nullptr;
    // With three roots, index 1 inserts before the second, while -1 or 3 appends.
    if (index < 0 || index >= int(_roots.size())) _roots.push_back(std::move(root));
    else _roots.insert(_roots.begin() + index, std::move(root));
}

// Ownership passes to the caller, and nullptr means the object is not a root here. The object's
// scene pointer and registrations stay as they were.
std::unique_ptr<GameObject> Scene::DetachRoot(GameObject& root) {
    for (auto it = _roots.begin(); it != _roots.end(); ++it)
        if (it->get() == &root) {
            auto owned = std::move(*it);
            _roots.erase(it);
            return owned;
        }
    return nullptr;
}

namespace {

// Depth first, so a match deep under an earlier child wins over a later sibling. An inactive
// object hides its whole subtree.
GameObject* FindIn(GameObject& object, std::string_view name) {
    if (!object.ActiveInHierarchy()) return nullptr;
    if (object.Name() == name) return &object;
    Transform& t = object.transform();
    for (std::size_t i = 0; i < t.ChildCount(); ++i)
        if (GameObject* found = FindIn(t.GetChild(i)->gameObject(), name)) return found;
    return nullptr;
}

template <class Visit>
void VisitActive(GameObject& object, Visit& visit) {
    if (!object.ActiveInHierarchy()) return;
    visit(object);
    Transform& t = object.transform();
    for (std::size_t i = 0; i < t.ChildCount(); ++i) VisitActive(t.GetChild(i)->gameObject(), visit);
}

} // namespace

GameObject* Scene::FindObject(std::string_view nameOrPath) const {
    const std::size_t slash = nameOrPath.find('/');
    // For "A/B/C" the roots named "A" are tried in turn, each asked for "B/C". The object found
    // must be active too.
    if (slash != std::string_view::npos) {
        const std::string_view first = nameOrPath.substr(0, slash);
        for (const auto& root : _roots)
            if (root->Name() == first && root->ActiveInHierarchy()) {
                Transform* t = root->transform().Find(nameOrPath.substr(slash + 1));
                if (t && t->gameObject().ActiveInHierarchy()) return &t->gameObject();
            }
        return nullptr;
    }
    for (const auto& root : _roots)
        if (GameObject* found = FindIn(*root, nameOrPath)) return found;
    return nullptr;
}

GameObject* Scene::FindWithTag(std::string_view tag) const {
    GameObject* found = nullptr;
    auto visit = [&](GameObject& o) {
        // The walk of a root can't be stopped early, so this test keeps the first match from being
        // replaced by later ones.
        if (!found && o.CompareTag(tag)) found = &o;
    };
    for (const auto& root : _roots) {
        VisitActive(*root, visit);
        if (found) break;
    }
    return found;
}

std::vector<GameObject*> Scene::FindAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    auto visit = [&](GameObject& o) {
        if (o.CompareTag(tag)) out.push_back(&o);
    };
    for (const auto& root : _roots) VisitActive(*root, visit);
    return out;
}

// --- Lifecycle ---

void Scene::Register(Component& c) {
    // A place of 0 or more means already registered, which makes a repeated call harmless.
    if (c._dispatchIndex >= 0) return;
    NoteSubtreeChanged(c._owner);
    c._dispatchIndex = int(_dispatch.size());
    _dispatch.push_back(&c);
    if (c._hasUpdate) {
        c._updateIndex = int(_updates.size());
        _updates.push_back(&c);
        _updateCalls.push_back(CallsUpdate(c));
    }
    if (c._hasLateUpdate) {
        c._lateUpdateIndex = int(_lateUpdates.size());
        _lateUpdates.push_back(&c);
        _lateUpdateCalls.push_back(CallsLateUpdate(c));
    }
    ++_generation;
}

// Enabled but not yet started gives 0, so Update can't come before Start is reached.
bool Scene::CallsUpdate(const Component& c) { return c._started && c._running && !c._destroyPending; }

bool Scene::CallsLateUpdate(const Component& c) { return CallsUpdate(c) && !c._lateUpdateIdle; }

namespace {

// Whether c stands at `index` of a dispatch list (its place there, when it has one).
bool HoldsAt(const std::vector<Component*>& list, int index, const Component& c) {
    return index >= 0 && std::size_t(index) < list.size() && list[std::size_t(index)] == &c;
}

} // namespace

void Scene::Relist(const Component& c) {
    // An unregistered component has index -1 and is passed over.
    if (HoldsAt(_updates, c._updateIndex, c)) _updateCalls[c._updateIndex] = CallsUpdate(c);
    if (HoldsAt(_lateUpdates, c._lateUpdateIndex, c)) _lateUpdateCalls[c._lateUpdateIndex] = CallsLateUpdate(c);
}

void Scene::Unregister(Component& c) {
    if (c._dispatchIndex < 0) return;
    NoteSubtreeChanged(c._owner);
    if (HoldsAt(_dispatch, c._dispatchIndex, c)) {
        // Places are emptied rather than erased: erasing would shift the others, making their
        // stored indices wrong and a running dispatch loop skip one.
        _dispatch[c._dispatchIndex] = nullptr;
        ++_dispatchHoles;
    }
    if (HoldsAt(_updates, c._updateIndex, c)) {
        _updates[c._updateIndex] = nullptr;
        _updateCalls[c._updateIndex] = 0;
    }
    if (HoldsAt(_lateUpdates, c._lateUpdateIndex, c)) {
        _lateUpdates[c._lateUpdateIndex] = nullptr;
        _lateUpdateCalls[c._lateUpdateIndex] = 0;
    }
    c._dispatchIndex = c._updateIndex = c._lateUpdateIndex = -1;
    ++_generation;
}

void Scene::ComponentBecameLive(Component& c) {
    if (c._destroyPending || !c._owner->ActiveInHierarchy()) return;
    // Awake runs on the first activation; later ones go straight to the enable step.
    if (!c._awoken) {
        c._awoken = true;
        c.Awake();
    }
    // Awake may have disabled, deactivated or destroyed it.
    if (c._enabled && !c._running && !c._destroyPending && c._owner->ActiveInHierarchy()) RunEnable(c);
}

void Scene::ObjectBecameLive(GameObject& object) {
    if (!object.ActiveInHierarchy() || object._destroyPending) return;
    // A component added by an Awake here has already gone live through Attach. Meeting it again
    // does nothing, since it is awoken and running.
    for (std::size_t i = 0; i < object._components.size(); ++i) ComponentBecameLive(*object._components[i]);
    Transform& t = object.transform();
    for (std::size_t i = 0; i < t.ChildCount(); ++i) ObjectBecameLive(t.GetChild(i)->gameObject());
}

void Scene::RunEnable(Component& c) {
    if (c._running) return;
    // Set before the hook, so that an OnEnable which disables the component again finds it running
    // and gets its OnDisable.
    c._running = true;
    Relist(c);
    // Disabling and enabling again before the first Start must not queue it twice.
    if (!c._started && !c._startQueued) {
        c._startQueued = true;
        _pendingStarts.emplace_back(&c);
    }
    c.OnEnable();
}

void Scene::RunDisable(Component& c) {
    if (!c._running) return;
    c._running = false;
    Relist(c);
    c.OnDisable();
}

void Scene::Activate() {
    if (_live) return;
    // Live before the walk, so objects created by an Awake go live at once in Adopt.
    _live = true;
    for (std::size_t i = 0; i < _roots.size(); ++i) ObjectBecameLive(*_roots[i]);
}

void Scene::RunPendingStarts() {
    // Starts may create objects whose own starts then run in the same pass.
    for (int round = 0; round < 64 && !_pendingStarts.empty(); ++round) {
        std::vector<Handle<Component>> batch;
        // Starts queued by the batch go into the emptied list and run in the next round. After 64
        // rounds the rest wait for the next call.
        batch.swap(_pendingStarts);
        for (auto& handle : batch) {
            Component* c = handle.Get();
            if (!c) continue;
            // Cleared before the tests: a component skipped because it is disabled can then be
            // queued again by its next RunEnable.
            c->_startQueued = false;
            if (c->_started || !c->_running || c->_destroyPending) continue;
            // Set before Start, together with the relisting, so a disable inside Start clears the
            // update flag again and it stays cleared.
            c->_started = true;
            Relist(*c);
            c->Start();
        }
    }
}

// A place's flag is set exactly when its component is there and in the state to be called,
// at every moment (each change of that state relists it), so reading the flag when the loop
// reaches the place calls what testing the component itself would, in the same order, also
// when a call changes others' states. The lists may grow during the loop (read by index).
void Scene::DispatchUpdate() {
    // New components appended during the loop have not started and are skipped anyway.
    const std::size_t n = _updates.size();
    for (std::size_t i = 0; i < n; ++i)
        if (_updateCalls[i]) _updates[i]->Update();
}

void Scene::DispatchLateUpdate() {
    // The count is taken once, so components appended during the loop wait for the next dispatch.
    const std::size_t n = _lateUpdates.size();
    for (std::size_t i = 0; i < n; ++i)
        if (_lateUpdateCalls[i]) _lateUpdates[i]->LateUpdate();
}

void Scene::MarkTree(GameObject& object) {
    object._destroyPending = true;
    Transform& t = object.transform();
    for (std::size_t i = 0; i < t.ChildCount(); ++i) MarkTree(t.GetChild(i)->gameObject());
}

void Scene::MarkDestroy(GameObject& object) {
    if (object._destroyPending) return;
    // Only the object itself is marked now. Its components keep their update flags, and its
    // descendants their state, until FlushDestroyed.
    object._destroyPending = true;
    _destroyObjects.emplace_back(&object);
}

void Scene::MarkDestroy(Component& component) {
    if (component._destroyPending) return;
    component._destroyPending = true;
    // Unlike an object's, a component's mark stops its updates at once, even within the current
    // loop, and GetComponent no longer finds it.
    Relist(component);
    component._owner->ForgetLookups();
    _destroyComponents.emplace_back(&component);
}

void Scene::RunDestroyHooks(GameObject& object) {
    for (std::size_t i = 0; i < object._components.size(); ++i) {
        Component& c = *object._components[i];
        // OnDisable comes before OnDestroy. A component that was never awoken gets neither.
        if (c._running) RunDisable(c);
        c._destroyPending = true;
        Relist(c);
        object.ForgetLookups();
        if (c._awoken) {
            c._awoken = false; // OnDestroy once
            c.OnDestroy();
        }
    }
    Transform& t = object.transform();
    for (std::size_t i = 0; i < t.ChildCount(); ++i) RunDestroyHooks(t.GetChild(i)->gameObject());
}

void Scene::DeleteObject(GameObject& object) {
    // Detaching hands over ownership, so the object has left its parent before its destructor
    // runs.
    std::unique_ptr<GameObject> owned = object.transform().Detach();
    owned.reset();
}

void Scene::FlushDestroyed() {
    // Hooks may destroy more; keep going until nothing is left (bounded against loops).
    for (int round = 0; round < 64 && HasPendingDestroys(); ++round) {
        std::vector<Handle<Component>> components;
        // Destroys requested by the hooks below collect in the emptied list for the next round.
        components.swap(_destroyComponents);
        for (auto& handle : components) {
            Component* c = handle.Get();
            if (!c) continue;
            if (c->_running) RunDisable(*c);
            if (c->_awoken) {
                c->_awoken = false;
                c->OnDestroy();
            }
            GameObject& owner = c->gameObject();
            // Must precede the erase, which deletes the component while the dispatch lists could
            // still point to it.
            Unregister(*c);
            auto& list = owner._components;
            for (auto it = list.begin(); it != list.end(); ++it)
                if (it->get() == c) {
                    list.erase(it);
                    owner.ForgetLookups();
                    break;
                }
        }
        std::vector<Handle<GameObject>> objects;
        objects.swap(_destroyObjects);
        for (auto& handle : objects) {
            GameObject* o = handle.Get();
            if (!o) continue;
            // The whole subtree is marked before its first hook, so hooks see their relatives as
            // going too.
            MarkTree(*o);
            if (_live) RunDestroyHooks(*o);
        }
        // Deletion waits until the hooks of the whole batch have run. If a parent and its child
        // are both listed, deleting the parent first makes the child's handle resolve to nullptr.
        for (auto& handle : objects)
            if (GameObject* o = handle.Get()) DeleteObject(*o);
    }
    // 65 holes in 200 places compact, as 260 exceeds 200; in 300 places they stay. Compacting
    // moves places, so it must not happen inside a dispatch loop.
    if (_dispatchHoles > 64 && _dispatchHoles * 4 > _dispatch.size()) CompactDispatch();
}

void Scene::CompactDispatch() {
    auto compact = [](std::vector<Component*>& list, int Component::*index, std::vector<std::uint8_t>* calls) {
        std::size_t out = 0;
        for (std::size_t i = 0; i < list.size(); ++i) {
            Component* c = list[i];
            if (!c) continue;
            // [A, empty, B] becomes [A, B] and B's index drops from 2 to 1. Order is kept, and
            // since out never passes i, no unread place is overwritten.
            c->*index = int(out);
            if (calls) (*calls)[out] = (*calls)[i];
            list[out++] = c;
        }
        list.resize(out);
        if (calls) calls->resize(out);
    };
    compact(_dispatch, &Component::_dispatchIndex, nullptr);
    compact(_updates, &Component::_updateIndex, &_updateCalls);
    compact(_lateUpdates, &Component::_lateUpdateIndex, &_lateUpdateCalls);
    _dispatchHoles = 0;
    ++_generation;
}

void Scene::Unload() {
    if (_live)
        for (std::size_t i = 0; i < _roots.size(); ++i) {
            MarkTree(*_roots[i]);
            RunDestroyHooks(*_roots[i]);
        }
    // From here on nothing goes live, and deleting the roots runs no hooks.
    _live = false;
    _pendingStarts.clear();
    _destroyObjects.clear();
    _destroyComponents.clear();
    while (!_roots.empty()) _roots.pop_back();
    // Cleared after the roots, whose destructors still unregister their components from these
    // lists.
    _dispatch.clear();
    _updates.clear();
    _lateUpdates.clear();
    _updateCalls.clear();
    _lateUpdateCalls.clear();
    _dispatchHoles = 0;
    ++_generation;
}

} // namespace engine
