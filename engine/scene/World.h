#pragma once
// The running game: the open scene, the clock, timed sequences, the systems, and the
// frame loop. One frame, all on the main thread; Step simulates:
//   1. input                       (systems' OnInput)
//   2. first-frame set-ups         (Start of components created since the last frame)
//   3. physics                     (systems' OnPhysics, with trigger/collision callbacks)
//   4. per-frame updates           (Update)
//   5. timed sequences
//   6. navigation agents           (systems' OnNavigation)
//   7. after-updates               (LateUpdate)
//   8. destruction of what was destroyed during the frame
//   9. a requested scene switch
// and Draw, which a driver calls after Step once per displayed frame (never inside a step,
// so what is drawn is the frame's outcome: no destroyed objects, the new scene):
//  10. layout                      (systems' OnLayout: UI rectangles)
//  11. drawing                     (systems' OnDraw)
// A headless run steps and never draws.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/AssetReader.h"
#include "engine/base/FrameClock.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/SceneLoader.h"
#include "engine/scene/Scene.h"
#include "engine/scene/WorldSystem.h"
#include "engine/timing/Sequences.h"

namespace engine {

class World {
public:
    World(const AssetReader& assets, const ComponentRegistry& registry);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The world the game runs in (the most recently created one that still exists).
    static World* Current();

    Scene& ActiveScene() { return *_scene; }
    FrameClock& Clock() { return _clock; }
    Sequences& Sequence() { return _sequences; }
    const AssetReader& Assets() const { return _assets; }
    const ComponentRegistry& Registry() const { return _registry; }
    SceneLoader& Loader() { return _loader; }

    // --- Objects ---
    GameObject* CreateObject(std::string name, Transform* parent = nullptr);
    // Builds the template at resource path "a/b" (file assets/a/b.json) under `parent`;
    // its creation hooks have run when this returns. nullptr, with an error logged, when
    // the template cannot be built.
    GameObject* Instantiate(const std::string& resourcePath, Transform* parent = nullptr);
    // Takes effect at the end of the frame; null and repeated calls are harmless.
    void Destroy(GameObject* object);
    void Destroy(Component* component);

    // --- Scenes ---
    // Builds the scene now and switches to it after the current frame (at once when
    // called outside a frame, as at start-up). False, with an error logged, when the name
    // is refused or the file cannot be built; the open scene then stays.
    bool LoadScene(const std::string& name);
    const std::string& PendingSceneName() const { return _pendingName; }
    // A check every built scene must pass before it opens: it returns what is wrong, or an
    // empty text. The game sets it to refuse broken levels.
    using SceneCheck = std::function<std::string(Scene&)>;
    void SetSceneCheck(SceneCheck check) { _sceneCheck = std::move(check); }

    // --- Systems ---
    void AddSystem(WorldSystem* system); // not owned
    void RemoveSystem(WorldSystem* system);
    // The first added system that is a T. Resolved once per type until systems change: game
    // code asks on every query.
    template <class T>
    T* GetSystem() const {
        const std::size_t slot = SystemSlotOf<T>();
        if (slot < _systemCache.size() && _systemCache[slot].generation == _systemsGeneration)
            return static_cast<T*>(_systemCache[slot].system);
        T* found = nullptr;
        for (WorldSystem* s : _systems)
            if ((found = dynamic_cast<T*>(s))) break;
        if (slot >= _systemCache.size()) _systemCache.resize(slot + 1);
        _systemCache[slot] = CachedSystem{_systemsGeneration, found};
        return found;
    }

    // --- Frames ---
    void Step(float deltaTime);
    void Draw();
    bool InFrame() const { return _inFrame; }

private:
    struct CachedSystem {
        std::uint64_t generation = ~std::uint64_t(0);
        void* system = nullptr; // a T* for the slot's T
    };
    static std::size_t NextSystemSlot();
    template <class T>
    static std::size_t SystemSlotOf() {
        static const std::size_t slot = NextSystemSlot();
        return slot;
    }

    std::unique_ptr<Scene> BuildScene(const std::string& name);
    void SwitchToPending();

    const AssetReader& _assets;
    const ComponentRegistry& _registry;
    SceneLoader _loader;
    FrameClock _clock;
    Sequences _sequences;
    std::unique_ptr<Scene> _scene;
    std::unique_ptr<Scene> _pending;
    std::string _pendingName;
    std::vector<WorldSystem*> _systems;
    std::uint64_t _systemsGeneration = 0; // changes whenever a system is added or removed
    mutable std::vector<CachedSystem> _systemCache;
    SceneCheck _sceneCheck;
    World* _previousCurrent = nullptr;
    bool _inFrame = false;
};

} // namespace engine
