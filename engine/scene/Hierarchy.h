#pragma once
// Walks of the object hierarchy.
#include <cstdint>
#include <vector>

namespace engine {

class GameObject;

// `root` and every descendant active in the hierarchy, depth first, each parent before its
// children, children in sibling order; nothing when `root` itself is inactive.
std::vector<GameObject*> ActiveInHierarchyDepthFirst(GameObject& root);

// Marks `object` and every ancestor changed (GameObject::SubtreeGeneration): a child or a
// component came or went below them, or children changed order.
void NoteSubtreeChanged(GameObject* object);

} // namespace engine
