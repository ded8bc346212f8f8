/*
 * Turns one surface, a box or the object's mesh, into world-space triangles and appends them to
 * lists that several surfaces can share.
 */
#include "engine/nav/NavSurface.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/scene/GameObject.h"

namespace engine {

bool NavSurface::AppendWorldTriangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const {
    const Mesh* mesh = nullptr;
    Mat4 toWorld = transform().LocalToWorldMatrix();
    if (useMesh) {
        const MeshFilter* filter = gameObject().GetComponent<MeshFilter>();
        mesh = filter ? filter->GetMesh() : nullptr;
        if (!mesh) return false;
    } else {
        // The unit box primitive, stretched and shifted to the surface's box.
        static const std::shared_ptr<const Mesh> box = PrimitiveMesh(Primitive::Box);
        mesh = box.get();
        // Applied right to left: scale, shift, then the object's transform. With size 4 and center
        // 1 in x, a point at 0.5 comes to 3 before the object moves it.
        toWorld = toWorld * glm::translate(Mat4(1.0f), center) * glm::scale(Mat4(1.0f), size);
    }
    // Mesh indices start at 0, so they are shifted past the vertices already there: after 8
    // vertices, index 2 becomes 10.
    const int base = int(vertices.size());
    for (const Vec3& p : mesh->positions) vertices.push_back(Vec3(toWorld * Vec4(p, 1.0f)));
    // A mirroring transform (odd number of negative scales) flips every face's winding.
    const bool mirrored = glm::determinant(glm::mat3(toWorld)) < 0.0f;
    for (std::size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
        const int a = base + int(mesh->indices[i]);
        const int b = base + int(mesh->indices[i + 1]);
        const int c = base + int(mesh->indices[i + 2]);
        indices.insert(indices.end(), {a, mirrored ? c : b, mirrored ? b : c});
    }
    return true;
}

} // namespace engine
