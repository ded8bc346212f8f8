/*
 * Passes scene requests to the running world and tries the fallback scene once when another name
 * is refused.
 */
#include "game/core/SceneMgr.h"

#include "engine/base/Log.h"
#include "engine/scene/World.h"

void SceneMgr::LoadScene(const std::string& name, const std::function<void()>& fun) {
    engine::World* world = engine::World::Current();
    if (!world) {
        engine::Log::Error("SceneMgr: no world is running; cannot load scene \"" + name + "\"");
    } else if (!world->LoadScene(name) && name != kFallbackScene) {
        engine::Log::Error(std::string("SceneMgr: loading scene \"") + kFallbackScene + "\" instead of \"" + name + "\"");
        world->LoadScene(kFallbackScene);
    }
    // Runs whatever became of the request, so the callback is no proof that a scene was found.
    if (fun) fun();
}

void SceneMgr::LoadScene(int id, const std::function<void()>& fun) { LoadScene(SceneNameAt(id), fun); }

std::string SceneMgr::SceneNameAt(int id) { return id == 0 ? "boot" : std::to_string(id); }
