#pragma once
// Base of everything a canvas draws (images, text labels). A graphic with raycastTarget on
// takes the pointer: it is what hit tests find, and the press goes to the nearest button,
// input field or scroll view on its object or above it.
#include "engine/base/MathTypes.h"
#include "engine/scene/Component.h"

namespace engine {

class RectTransform;

class Graphic : public Component {
public:
    Color color;
    bool raycastTarget = true;

    // The rectangle it fills (nullptr when the object has none, which also means it is
    // never hit).
    RectTransform* rectTransform() const;
};

} // namespace engine
