#pragma once
// Moves the game from scene to scene. The switch happens after the current frame; the
// callback runs at once, while the old scene is still open.
#include <functional>
#include <string>

#include "game/core/SingletonProvider.h"

class SceneMgr : public SingletonProvider<SceneMgr> {
public:
    // The scene that stands in when a requested one does not exist (a damaged level id).
    static constexpr const char* kFallbackScene = "1";

    // Requests the scene `name`, replacing the open one, then calls `fun`. A name that is
    // not a plain scene name, or has no scene, is logged and scene "1" is loaded instead,
    // so the player is never left on an empty screen.
    void LoadScene(const std::string& name, const std::function<void()>& fun);
    // The same, by position in the build's scene list: 0 is the boot scene, n the level n.
    void LoadScene(int id, const std::function<void()>& fun);

    // The build's scene list.
    static std::string SceneNameAt(int id);
};
