#pragma once
#include "engine/data/ComponentRegistry.h"

namespace engine {

// Registers AudioSource ("clip": resource path, "volume", "loop", "playOnAwake").
void RegisterAudioComponents(ComponentRegistry& registry);

} // namespace engine
