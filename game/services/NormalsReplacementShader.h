#pragma once
// Adds a second camera under its camera's object that draws the scene's normals into a
// texture, published to every shader as "_CameraNormalsTexture". Set up on the first frame;
// the normals camera then follows its parent and draws just before it.
#include <memory>
#include <string>

#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Shader.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

class NormalsReplacementShader : public engine::Component {
public:
    static constexpr const char* kTextureName = "_CameraNormalsTexture";

    void Start() override;
    void OnDestroy() override;

    // The shader by name (a built-in of the renderer), as scene files give it.
    const std::string& NormalsShaderName() const { return _normalsShaderName; }
    void SetNormalsShaderName(std::string name);

    engine::Camera* NormalsCamera() const { return _camera.Get(); }
    const std::shared_ptr<engine::RenderTexture>& Texture() const { return _renderTexture; }

private:
    std::string _normalsShaderName = "normals";
    std::shared_ptr<const engine::Shader> _normalsShader = engine::Shader::Find("normals");
    std::shared_ptr<engine::RenderTexture> _renderTexture;
    engine::Handle<engine::Camera> _camera;
};
