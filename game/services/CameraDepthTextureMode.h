#pragma once
// Asks the camera on its object for extra depth textures that the level's shaders read.
#include "engine/render/Camera.h"
#include "engine/scene/Component.h"

class CameraDepthTextureMode : public engine::Component {
public:
    void Awake() override;

    // Editing the mode applies it to the camera at once.
    void SetDepthTextureMode(engine::DepthTextureMode mode);
    engine::DepthTextureMode DepthTextureMode() const { return _depthTextureMode; }

private:
    void SetCameraDepthTextureMode();

    engine::DepthTextureMode _depthTextureMode = engine::DepthTextureMode::None;
};
