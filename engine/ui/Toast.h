#pragma once
// A short message over every screen for a moment: a root canvas of its own, sorted above
// all others, with a dark strip near the bottom and a centred label. It takes no press, so
// what lies under it stays playable. Shown in full for kShownSeconds, then faded out over
// kFadeSeconds of real time and destroyed; a new toast replaces one still showing. Built from
// code, so it needs no file of the assets.
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace engine {

class GameObject;
class Graphic;
class World;

class Toast : public Component {
public:
    static constexpr float kShownSeconds = 2.0f;
    static constexpr float kFadeSeconds = 0.5f;
    static constexpr int kSortOrder = 32000; // over the ad panel too

    // Puts `text` on screen in the world's active scene; the toast's root object.
    static GameObject* Show(World& world, const std::string& text);
    // The toast on screen, or nullptr.
    static Toast* Shown() { return _shown.Get(); }

    const std::string& Message() const { return _message; }
    // 1 while shown in full, down to 0 at the end of the fade.
    float Opacity() const;

    void Update() override;

private:
    static inline Handle<Toast> _shown;

    std::string _message;
    float _age = 0;
    // Each graphic and its own alpha, which the fade scales.
    std::vector<std::pair<Handle<Graphic>, float>> _graphics;
};

} // namespace engine
