#pragma once
// Clips everything below its object to its rectangle: parts of children outside it are
// neither drawn nor hit. A scroll view's viewport carries one, so tiles scrolled out of
// sight cannot be tapped through whatever lies around the list.
#include "engine/scene/Component.h"

namespace engine {

class RectMask : public Component {};

} // namespace engine
