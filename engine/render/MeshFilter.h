#pragma once
// Which mesh an object shows (and a convex collider may wrap): a primitive by name or a
// generated shape (MeshRecipe).
#include <memory>
#include <string>

#include "engine/render/Mesh.h"
#include "engine/render/MeshRecipe.h"
#include "engine/scene/Component.h"

namespace engine {

class MeshFilter : public Component {
public:
    const std::string& PrimitiveName() const { return _recipe.primitive; }
    // Unknown names leave the filter without a mesh (and log an error).
    void SetPrimitiveName(std::string name);
    // The recipe as a file gives it; a file's recipe was checked when it was read.
    const MeshRecipe& Recipe() const { return _recipe; }
    void SetRecipe(MeshRecipe recipe) { _recipe = std::move(recipe); }
    // nullptr when no mesh is set.
    const Mesh* GetMesh() const { return _recipe.mesh.get(); }
    std::shared_ptr<const Mesh> SharedMesh() const { return _recipe.mesh; }
    void SetMesh(std::shared_ptr<const Mesh> mesh) { _recipe.mesh = std::move(mesh); }

private:
    MeshRecipe _recipe;
};

} // namespace engine
