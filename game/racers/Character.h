#pragma once
// The visible body of a racer: drives its animation through the "RoleState" parameter,
// shows the racer's cloud for the flight prop and holds the basket the bricks stack on.
#include "engine/base/MathTypes.h"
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

    // Runs `f` with the animated model at its rest pose, then puts the pose back. The clips
    // bob and lean the whole model, basket included; bricks that leave the basket start from
    // where the stack stands at rest, so the race does not depend on the animation.
    template <class F>
    void AtRestPose(F&& f) {
        engine::Transform* model = AnimatedModel();
        if (!model) return f();
        const engine::Vec3 position = model->LocalPosition();
        const engine::Quat rotation = model->LocalRotation();
        model->SetLocalPosition(_restPosition);
        model->SetLocalRotation(_restRotation);
        f();
        model->SetLocalPosition(position);
        model->SetLocalRotation(rotation);
    }

    void Awake() override;

private:
    engine::Transform* AnimatedModel() const;

    engine::Vec3 _restPosition{0};
    engine::Quat _restRotation{1, 0, 0, 0};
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
