#pragma once
// A subsystem that the world calls at fixed points of every frame: in the step (input,
// physics, navigation) and in the draw that follows it (layout, drawing). Each override is
// optional.
namespace engine {

class World;
class Scene;

class WorldSystem {
public:
    virtual ~WorldSystem() = default;
    virtual void OnInput(World&) {}
    virtual void OnPhysics(World&, float deltaTime) {}
    virtual void OnNavigation(World&, float deltaTime) {}
    // World::Draw: every system's OnLayout, then every system's OnDraw.
    virtual void OnLayout(World&) {}
    virtual void OnDraw(World&) {}
    // A new scene is built and about to come alive (its hooks have not run yet).
    virtual void OnSceneActivating(World&, Scene&) {}
    // The open scene is about to be unloaded.
    virtual void OnSceneUnloading(World&, Scene&) {}
};

} // namespace engine
