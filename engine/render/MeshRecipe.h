#pragma once
// What a MeshFilter shows, as a file writes it: a primitive by name ("box") or a generated shape,
//   {"generator": "lathe", "profile": [[0, 0], [0.4, 0.1], [0, 0.5]], "segments": 12}
//   {"generator": "extrude", "outline": [[x, y], ...], "depth": 0.1, "taper": 1}
//   ("outlines": [[[x, y], ...], ...] in place of "outline" makes several pieces in one mesh)
//   {"generator": "roundedBox", "size": [1, 1, 1], "radius": 0.1, "segments": 1}
// A recipe is checked as it is read: an unknown generator, an unknown or missing key, a number
// that is not finite or out of range, too few points or a shape without area is refused there.
// Recipes with the same shape share one mesh, so many copies of a model upload it once.
#include <memory>
#include <string>

#include "engine/data/FieldCodec.h"
#include "engine/render/Mesh.h"

namespace engine {

struct MeshRecipe {
    std::string primitive; // a primitive's name, or empty for a generated shape
    Json generator;        // the generator object as read (null for a primitive)
    std::shared_ptr<const Mesh> mesh;
};

// The recipe of a primitive name or a generator object with its mesh; a bad recipe fails
// through `reader`, naming the key inside the object where the fault is.
MeshRecipe ReadMeshRecipe(const Json& j, FieldReader& reader);

template <>
struct FieldCodec<MeshRecipe> {
    static void Read(const Json& j, MeshRecipe& v, FieldReader& r) { v = ReadMeshRecipe(j, r); }
    static Json Write(const MeshRecipe& v, const FieldWriter&) {
        return v.generator.is_null() ? Json(v.primitive) : v.generator;
    }
};

} // namespace engine
