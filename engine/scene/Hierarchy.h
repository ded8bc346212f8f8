#pragma once
// Walks of the object hierarchy.
#include <vector>

namespace engine {

class GameObject;

// `root` and every descendant active in the hierarchy, depth first, each parent before its
// children, children in sibling order; nothing when `root` itself is inactive.
std::vector<GameObject*> ActiveInHierarchyDepthFirst(GameObject& root);

} // namespace engine
