#include "engine/render/MeshFilter.h"

#include "engine/base/Log.h"

namespace engine {

void MeshFilter::SetPrimitiveName(std::string name) {
    _mesh = PrimitiveMesh(name);
    if (!_mesh && !name.empty()) Log::Error("MeshFilter: unknown primitive \"" + name + "\"");
    _primitive = std::move(name);
}

} // namespace engine
