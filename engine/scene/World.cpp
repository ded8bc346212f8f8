/*
 * Runs the frame loop over one open scene and controls when scenes are replaced. LoadScene builds
 * a complete scene beside the open one and parks it as pending; SwitchToPending swaps it in, at
 * the end of Step or at once outside a frame. Destroy only marks, and Step deletes what was marked
 * after its last updates. Systems are borrowed pointers, called in the order they were added.
 */
#include "engine/scene/World.h"

#include <algorithm>

#include "engine/base/Check.h"
#include "engine/base/Log.h"
#include "engine/base/Text.h"

namespace engine {
namespace {
// Each world remembers the one it displaced: create A, then B, and B is current; destroying B
// makes A current again.
World* gCurrent = nullptr;
}

World::World(const AssetReader& assets, const ComponentRegistry& registry)
    : _assets(assets), _registry(registry), _loader(assets, registry), _scene(std::make_unique<Scene>("")) {
    // The empty first scene goes live at once, so objects can be created before any scene is
    // loaded.
    _scene->Activate();
    _previousCurrent = gCurrent;
    gCurrent = this;
}

// The pending scene was never activated and is simply dropped. The open one is unloaded while the
// sequences still exist and before the current world is handed back, so its destruction hooks can
// still use both.
World::~World() {
    _pending.reset();
    _scene->Unload();
    _scene.reset();
    _sequences.KillAll();
    if (gCurrent == this) gCurrent = _previousCurrent;
}

World* World::Current() { return gCurrent; }

GameObject* World::CreateObject(std::string name, Transform* parent) {
    return _scene->CreateObject(std::move(name), parent);
}

GameObject* World::Instantiate(const std::string& resourcePath, Transform* parent) {
    std::unique_ptr<GameObject> built;
    try {
        built = _loader.BuildTemplate(resourcePath);
    } catch (const LoadError& e) {
        Log::Error(Cat("Cannot instantiate \"", resourcePath, "\": ", e.what()));
        return nullptr;
    }
    return _scene->Adopt(std::move(built), parent);
}

// An object that belongs to no scene is ignored. A mark made outside a frame waits for the next
// Step.
void World::Destroy(GameObject* object) {
    if (!object) return;
    if (Scene* s = object->GetScene()) s->MarkDestroy(*object);
}

void World::Destroy(Component* component) {
    if (!component) return;
    if (Scene* s = component->gameObject().GetScene()) s->MarkDestroy(*component);
}

std::unique_ptr<Scene> World::BuildScene(const std::string& name) {
    if (!IsPlainName(name)) {
        Log::Error("Scene name refused (only letters, digits, '-' and '_'): \"" + name + "\"");
        return nullptr;
    }
    const std::string file = SceneLoader::FileOfScene(name);
    if (!_assets.Exists(file)) {
        Log::Error("No scene \"" + name + "\" (" + file + " is missing)");
        return nullptr;
    }
    // A new scene is not live, so adopting objects runs no hooks and a failure further down can
    // discard it without touching the open scene.
    auto scene = std::make_unique<Scene>(name);
    try {
        for (auto& root : _loader.BuildFile(file)) scene->Adopt(std::move(root));
    } catch (const LoadError& e) {
        Log::Error(Cat("Cannot load scene \"", name, "\": ", e.what()));
        return nullptr;
    }
    if (_sceneCheck)
        if (const std::string problem = _sceneCheck(*scene); !problem.empty()) {
            Log::Error(Cat("Cannot load scene \"", name, "\": ", problem));
            return nullptr;
        }
    return scene;
}

bool World::LoadScene(const std::string& name) {
    auto scene = BuildScene(name);
    if (!scene) return false;
    // A second successful load in the same frame replaces the first; a failed one returns earlier
    // and leaves the first pending.
    _pending = std::move(scene);
    _pendingName = name;
    if (!_inFrame) SwitchToPending();
    return true;
}

void World::SwitchToPending() {
    if (!_pending) return;
    // Loops over a copy, because a system may add or remove systems from inside the callback.
    for (WorldSystem* s : std::vector<WorldSystem*>(_systems)) s->OnSceneUnloading(*this, *_scene);
    _scene->Unload();
    _scene = std::move(_pending);
    _pendingName.clear();
    for (WorldSystem* s : std::vector<WorldSystem*>(_systems)) s->OnSceneActivating(*this, *_scene);
    _scene->Activate();
}

// Called once for each type passed to GetSystem: the first type gets 0, the next 1. The numbers
// are shared by all worlds, while each world keeps its own cache.
std::size_t World::NextSystemSlot() {
    static std::size_t next = 0;
    return next++;
}

void World::AddSystem(WorldSystem* system) {
    if (system && std::find(_systems.begin(), _systems.end(), system) == _systems.end()) {
        _systems.push_back(system);
        // Outdates every cached GetSystem answer, including a cached "not found".
        ++_systemsGeneration;
    }
}

void World::RemoveSystem(WorldSystem* system) {
    if (std::erase(_systems, system) > 0) ++_systemsGeneration;
}

void World::Step(float deltaTime) {
    PAVERUN_CHECK(!_inFrame, "a frame is not stepped from inside a step");
    _inFrame = true;
    _clock.Advance(deltaTime);
    // Read back from the clock, which also keeps an unscaled time; the sequences are given both.
    const float dt = _clock.deltaTime;
    for (WorldSystem* s : _systems) s->OnInput(*this);
    _scene->RunPendingStarts();
    for (WorldSystem* s : _systems) s->OnPhysics(*this, dt);
    _scene->DispatchUpdate();
    _sequences.Step(dt, _clock.unscaledDeltaTime);
    for (WorldSystem* s : _systems) s->OnNavigation(*this, dt);
    _scene->DispatchLateUpdate();
    _scene->FlushDestroyed();
    _inFrame = false;
    SwitchToPending();
}

void World::Draw() {
    PAVERUN_CHECK(!_inFrame, "a frame is drawn after its step, never inside it");
    // A full pass of its own, so the first system to draw already sees the layout of the last one.
    for (WorldSystem* s : _systems) s->OnLayout(*this);
    for (WorldSystem* s : _systems) s->OnDraw(*this);
}

} // namespace engine
