#pragma once
// The visible body of a racer: drives its animation through the "RoleState" parameter,
// shows the racer's cloud for the flight prop and holds the basket the bricks stack on.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Handle.h"
#include "game/racers/RoleTypes.h"

namespace engine {
class Animator;
}
class Role;

class Character : public engine::Component {
public:
    engine::Handle<engine::Animator> animator;
    engine::Handle<engine::GameObject> Basket;
    int BasketWidth = 1;
    int BasketHeight = 1;
    engine::Handle<Role> role;

    void ShowAnimator(CharacterState state);
    CharacterState GetAnimatorState() const;
    void OnCloudUp();
    void OnCloudDown();
};

// On the animated child of a model: passes the two cloud events to the Character above.
class CharacterAnimEvent : public engine::Component {
public:
    // Subscribes to the two cloud events of the animator on this object.
    void Awake() override;
    void Start() override;
    void AnimCloudUpEvent();
    void AnimCloudDownEvent();

private:
    engine::Handle<Character> _character;
};
