/*
 * Looks a shader up by name, then at start sets up a child camera that renders with it into a
 * global texture, and withdraws that texture at destruction. Start hands the shader over once, so
 * the name has to be set before it runs.
 */
#include "game/services/NormalsReplacementShader.h"

#include "engine/base/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"

void NormalsReplacementShader::SetNormalsShaderName(std::string name) {
    _normalsShader = engine::Shader::Find(name);
    if (!_normalsShader) engine::Log::Error("NormalsReplacementShader: no shader named \"" + name + "\"");
    _normalsShaderName = std::move(name);
}

void NormalsReplacementShader::Start() {
    engine::Camera* source = gameObject().GetComponent<engine::Camera>();
    if (!source) {
        engine::Log::Error("NormalsReplacementShader on \"" + gameObject().Name() + "\" has no camera beside it");
        return;
    }
    _renderTexture = std::make_shared<engine::RenderTexture>(source->PixelWidth(), source->PixelHeight(), 24);
    engine::Shader::SetGlobalTexture(kTextureName, _renderTexture);

    engine::GameObject* object = engine::World::Current()->CreateObject("Normals camera");
    engine::Camera* camera = object->AddComponent<engine::Camera>();
    _camera = camera;
    // The copy comes first so that it cannot undo the target, shader and depth set below.
    camera->CopyFrom(*source);
    object->transform().SetPositionAndRotation(transform().Position(), transform().Rotation());
    object->SetLayer(gameObject().Layer());
    object->transform().SetParent(&transform(), true);
    camera->targetTexture = _renderTexture;
    camera->SetReplacementShader(_normalsShader, "RenderType");
    camera->depth = source->depth - 1;
}

void NormalsReplacementShader::OnDestroy() {
    // The global slot is cleared only while it still holds this component's texture, so another
    // one's stays published.
    if (_renderTexture && engine::Shader::GetGlobalTexture(kTextureName) == _renderTexture)
        engine::Shader::SetGlobalTexture(kTextureName, nullptr);
}
