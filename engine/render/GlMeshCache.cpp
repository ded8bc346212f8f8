/*
 * Uploads meshes to OpenGL on first request and hands back the same buffers while the mesh lives.
 * Entries are keyed by address but do not keep the mesh alive, so DropUnused can find and free
 * those whose mesh is gone. Each method that makes or frees buffers, the destructor included,
 * needs the GL context current.
 */
#include "engine/render/GlMeshCache.h"

#include <vector>

namespace engine {

GlMeshCache::~GlMeshCache() {
    for (auto& [key, e] : _entries) Free(e.gl);
}

void GlMeshCache::Free(GlMesh& m) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vertices);
    glDeleteBuffers(1, &m.indices);
}

const GlMesh* GlMeshCache::Get(const std::shared_ptr<const Mesh>& mesh) {
    auto it = _entries.find(mesh.get());
    // A mesh at the address of one that was freed is a new mesh.
    if (it != _entries.end() && it->second.mesh.lock() == mesh) return &it->second.gl;
    if (it != _entries.end()) {
        Free(it->second.gl);
        _entries.erase(it);
    }
    if (mesh->indices.empty() || mesh->positions.empty()) return nullptr;

    // Interleaved position and normal.
    std::vector<float> data;
    data.reserve(mesh->positions.size() * 6);
    Vec3 lo = mesh->positions[0], hi = lo;
    for (std::size_t i = 0; i < mesh->positions.size(); ++i) {
        const Vec3& p = mesh->positions[i];
        // A mesh with fewer normals than positions gets straight up for the missing ones.
        const Vec3 n = i < mesh->normals.size() ? mesh->normals[i] : Vec3(0, 1, 0);
        data.insert(data.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
    }
    GlMesh m;
    m.order = ++_uploads;
    m.indexCount = GLsizei(mesh->indices.size());
    m.center = (lo + hi) * 0.5f;
    // Half the box's diagonal, so the sphere around the center holds every vertex: a 2 x 2 x 2 box
    // gives about 1.73.
    m.radius = glm::length(hi - lo) * 0.5f;
    glGenVertexArrays(1, &m.vao);
    glBindVertexArray(m.vao);
    glGenBuffers(1, &m.vertices);
    glBindBuffer(GL_ARRAY_BUFFER, m.vertices);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.size() * sizeof(float)), data.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &m.indices);
    // The vertex array records this binding, so it must be bound before this line and unbound only
    // at the end.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(mesh->indices.size() * sizeof(std::uint32_t)),
                 mesh->indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
    glEnableVertexAttribArray(1);
    // Six floats make a 24-byte stride, with the normal 12 bytes in, after the position.
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    return &_entries.insert_or_assign(mesh.get(), Entry{mesh, m}).first->second.gl;
}

void GlMeshCache::DropUnused() {
    for (auto it = _entries.begin(); it != _entries.end();) {
        if (it->second.mesh.expired()) {
            Free(it->second.gl);
            it = _entries.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace engine
