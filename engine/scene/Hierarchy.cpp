/*
 * Stamps changes up the ancestor chain and gathers active objects down the tree. An inactive node
 * ends its branch of the walk.
 */
#include "engine/scene/Hierarchy.h"

#include "engine/scene/GameObject.h"

namespace engine {
namespace {
std::uint64_t gSubtreeGeneration = 0;

void Collect(GameObject& node, std::vector<GameObject*>& out) {
    if (!node.ActiveInHierarchy()) return;
    out.push_back(&node);
    Transform& t = node.transform();
    for (std::size_t i = 0; i < t.ChildCount(); ++i) Collect(t.GetChild(i)->gameObject(), out);
}
} // namespace

void NoteSubtreeChanged(GameObject* object) {
    // One counter serves all objects, so a new stamp differs from the earlier ones, and the
    // ancestors share it.
    const std::uint64_t generation = ++gSubtreeGeneration;
    for (Transform* t = object ? &object->transform() : nullptr; t; t = t->Parent())
        t->gameObject()._subtreeGeneration = generation;
}

std::vector<GameObject*> ActiveInHierarchyDepthFirst(GameObject& root) {
    std::vector<GameObject*> out;
    Collect(root, out);
    return out;
}

} // namespace engine
