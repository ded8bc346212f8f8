#pragma once
// The boot scene's component: on its first frame it loads the robot name table, whose
// continuation requests the level scene chosen by the stored level number, and then
// prepares the process-wide managers. All of it within that one frame.
#include "engine/scene/Component.h"

class StartScene : public engine::Component {
public:
    void Start() override;
};
