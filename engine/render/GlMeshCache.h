#pragma once
// Meshes on the GPU, uploaded once per shared mesh and dropped when the mesh is gone.
#include <GLES3/gl3.h>

#include <memory>
#include <unordered_map>

#include "engine/base/MathTypes.h"
#include "engine/render/Mesh.h"

namespace engine {

struct GlMesh {
    GLuint vao = 0, vertices = 0, indices = 0;
    GLsizei indexCount = 0;
    Vec3 center{0}; // bounding sphere in the mesh's own space
    float radius = 0;
    // Counts uploads: draws sorted by it keep the same order from run to run (heap addresses
    // do not), so surfaces that meet at equal depth resolve alike in every run.
    std::uint64_t order = 0;
};

class GlMeshCache {
public:
    GlMeshCache() = default;
    ~GlMeshCache();
    GlMeshCache(const GlMeshCache&) = delete;
    GlMeshCache& operator=(const GlMeshCache&) = delete;

    // nullptr for an empty mesh.
    const GlMesh* Get(const std::shared_ptr<const Mesh>& mesh);
    // Frees the GPU copies of meshes nobody holds any more.
    void DropUnused();
    std::size_t Size() const { return _entries.size(); }

private:
    struct Entry {
        std::weak_ptr<const Mesh> mesh;
        GlMesh gl;
    };
    static void Free(GlMesh& m);
    std::unordered_map<const Mesh*, Entry> _entries;
    std::uint64_t _uploads = 0;
};

} // namespace engine
