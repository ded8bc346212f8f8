/*
 * Keeps a depth texture mode and applies it to the camera on the same object, on Awake and after
 * each change.
 */
#include "game/services/CameraDepthTextureMode.h"

#include "engine/scene/GameObject.h"

void CameraDepthTextureMode::Awake() { SetCameraDepthTextureMode(); }

void CameraDepthTextureMode::SetDepthTextureMode(engine::DepthTextureMode mode) {
    _depthTextureMode = mode;
    SetCameraDepthTextureMode();
}

void CameraDepthTextureMode::SetCameraDepthTextureMode() {
    // Without a camera the mode is just kept.
    if (auto* camera = gameObject().GetComponent<engine::Camera>()) camera->depthTextureMode = _depthTextureMode;
}
