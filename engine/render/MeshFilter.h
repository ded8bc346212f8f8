#pragma once
// Which mesh an object shows (and a convex collider may wrap): a primitive by name.
#include <memory>
#include <string>

#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

namespace engine {

class MeshFilter : public Component {
public:
    const std::string& PrimitiveName() const { return _primitive; }
    // Unknown names leave the filter without a mesh (and log an error).
    void SetPrimitiveName(std::string name);
    // nullptr when no mesh is set.
    const Mesh* GetMesh() const { return _mesh.get(); }
    std::shared_ptr<const Mesh> SharedMesh() const { return _mesh; }
    void SetMesh(std::shared_ptr<const Mesh> mesh) { _mesh = std::move(mesh); }

private:
    std::string _primitive;
    std::shared_ptr<const Mesh> _mesh;
};

} // namespace engine
