#pragma once
// One score-multiplier platform of the end sprint (tagged "EndScore"); its multiplier is
// factorIndex + 1.
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Handle.h"

class ScoreEnd : public engine::Component {
public:
    engine::Handle<engine::GameObject> visualPoint; // the camera's view of this platform
    int factorIndex = 0;

    // Writes "X<multiplier>" on the platform's first 3D text label, if it has one.
    void ShowScore();
};
