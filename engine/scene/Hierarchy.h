#pragma once
// Walks of the object hierarchy.
#include <cstdint>
#include <vector>

namespace engine {

class GameObject;

// `root` and every descendant active in the hierarchy, depth first, each parent before its
// children, children in sibling order; nothing when `root` itself is inactive.
std::vector<GameObject*> ActiveInHierarchyDepthFirst(GameObject& root);

// A number that changes whenever an object anywhere gains or loses a child or a component
// in a scene, or children change order: caches of tree walks are valid while it stays.
std::uint64_t HierarchyGeneration();
void NoteHierarchyChanged();

} // namespace engine
