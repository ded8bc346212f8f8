#pragma once
// Receives the store animation's events. The store's animator opens the panel, and once
// its "Close" parameter is set plays the closing animation, at whose end the store screen
// is removed.
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

namespace engine {
class Animator;
}

class StoreAnimCtrl : public engine::Component {
public:
    engine::Handle<engine::Animator> animator; // has a bool parameter "Close"

    // Registers the two event handlers with the animator.
    void Awake() override;

    // Freezes the animator: the closed pose holds until the screen is gone.
    void OnAnimationPause();
    // The end of the closing animation: removes the store, once, and only while it is the
    // top screen.
    void OnAnimationOver();

private:
    bool _over = false;
};
