/*
 * Turns racer states into one integer animator parameter and keeps the cloud object's visibility
 * in step. ShowAnimator starts a state; the cloud clips then report back through
 * CharacterAnimEvent, which sits on the animated child and forwards to the Character on its direct
 * parent, and that moves the parameter on.
 */
#include "game/racers/Character.h"

#include "engine/animation/Animator.h"
#include "game/racers/Role.h"

namespace {
constexpr const char* kStateParameter = "RoleState";
}

// Remembers the model's pose for AtRestPose, which puts the model back to it for a moment.
void Character::Awake() {
    if (engine::Transform* model = AnimatedModel()) {
        _restPosition = model->LocalPosition();
        _restRotation = model->LocalRotation();
    }
}

engine::Transform* Character::AnimatedModel() const {
    engine::Animator* a = animator.Get();
    return a ? &a->transform() : nullptr;
}

void Character::ShowAnimator(CharacterState state) {
    if (auto* a = animator.Get()) a->SetInteger(kStateParameter, int(state));
    Role* r = role.Get();
    engine::GameObject* cloud = r ? r->cloud.Get() : nullptr;
    if (!cloud) return;
    // CLOUD_STAND changes nothing here, so a cloud shown by CLOUD_UP stays visible; any other
    // state hides it.
    if (state == CharacterState::CLOUD_UP) cloud->SetActive(true);
    else if (state != CharacterState::CLOUD_STAND) cloud->SetActive(false);
}

CharacterState Character::GetAnimatorState() const {
    const engine::Animator* a = animator.Get();
    // Without an animator the racer counts as running empty-handed.
    return CharacterState(a ? a->GetInteger(kStateParameter) : int(CharacterState::RUN_EMPTY));
}

void Character::OnCloudUp() {
    if (auto* a = animator.Get()) a->SetInteger(kStateParameter, int(CharacterState::CLOUD_STAND));
}

// The stack is looked at when the clip ends, so bricks gained or lost during the flight decide
// which run follows.
void Character::OnCloudDown() {
    Role* r = role.Get();
    const bool hasBricks = r && !r->GetBricks().empty();
    if (auto* a = animator.Get())
        a->SetInteger(kStateParameter, int(hasBricks ? CharacterState::RUN_BRICK : CharacterState::RUN_EMPTY));
}

void CharacterAnimEvent::Awake() {
    if (auto* animator = gameObject().GetComponent<engine::Animator>()) {
        animator->OnEvent("AnimCloudUpEvent", this, &CharacterAnimEvent::AnimCloudUpEvent);
        animator->OnEvent("AnimCloudDownEvent", this, &CharacterAnimEvent::AnimCloudDownEvent);
    }
}

void CharacterAnimEvent::Start() {
    engine::Transform* parent = transform().Parent();
    _character = parent ? parent->gameObject().GetComponent<Character>() : nullptr;
}

void CharacterAnimEvent::AnimCloudUpEvent() {
    if (Character* c = _character.Get()) c->OnCloudUp();
}

void CharacterAnimEvent::AnimCloudDownEvent() {
    if (Character* c = _character.Get()) c->OnCloudDown();
}
