#include "engine/scene/Hierarchy.h"

#include "engine/scene/GameObject.h"

namespace engine {
namespace {
std::uint64_t gHierarchyGeneration = 0;

void Collect(GameObject& node, std::vector<GameObject*>& out) {
    if (!node.ActiveInHierarchy()) return;
    out.push_back(&node);
    Transform& t = node.transform();
    for (std::size_t i = 0; i < t.ChildCount(); ++i) Collect(t.GetChild(i)->gameObject(), out);
}
} // namespace

std::uint64_t HierarchyGeneration() { return gHierarchyGeneration; }
void NoteHierarchyChanged() { ++gHierarchyGeneration; }

std::vector<GameObject*> ActiveInHierarchyDepthFirst(GameObject& root) {
    std::vector<GameObject*> out;
    Collect(root, out);
    return out;
}

} // namespace engine
