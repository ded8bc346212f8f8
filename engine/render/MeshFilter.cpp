/*
 * Switches to a shared primitive by name, discarding the previous recipe; an empty name clears the
 * mesh without an error.
 */
#include "engine/render/MeshFilter.h"

#include "engine/base/Log.h"

namespace engine {

void MeshFilter::SetPrimitiveName(std::string name) {
    _recipe = MeshRecipe{};
    _recipe.mesh = PrimitiveMesh(name);
    if (!_recipe.mesh && !name.empty()) Log::Error("MeshFilter: unknown primitive \"" + name + "\"");
    _recipe.primitive = std::move(name);
}

} // namespace engine
