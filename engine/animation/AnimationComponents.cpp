/*
 * Exposes Animator to the component registry; "controller" goes through SetController, so
 * assigning it discards the loaded controller.
 */
#include "engine/animation/AnimationComponents.h"

#include "engine/animation/Animator.h"

namespace engine {

void RegisterAnimationComponents(ComponentRegistry& registry) {
    registry.Add<Animator>("Animator")
        .Property("controller", &Animator::ControllerPath, &Animator::SetController)
        .Field("speed", &Animator::speed);
}

} // namespace engine
