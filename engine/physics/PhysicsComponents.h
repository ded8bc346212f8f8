#pragma once
#include "engine/data/ComponentRegistry.h"

namespace engine {

// Registers BoxCollider, SphereCollider, CapsuleCollider, MeshCollider and Rigidbody with
// their fields, so scene and template files can carry them.
void RegisterPhysicsComponents(ComponentRegistry& registry);

} // namespace engine
