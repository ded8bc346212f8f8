#include "engine/ui/LayoutGroup.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {

std::vector<RectTransform*> LayoutGroup::LayoutChildren() const {
    std::vector<RectTransform*> out;
    const Transform& t = transform();
    for (std::size_t i = 0; i < t.ChildCount(); ++i) {
        GameObject& child = t.GetChild(i)->gameObject();
        // A row destroyed this frame is still there until the frame ends; it no longer
        // takes a slot, so its replacement is placed right away.
        if (!child.ActiveInHierarchy() || child.IsDestroyPending()) continue;
        if (auto* rt = child.GetComponent<RectTransform>()) out.push_back(rt);
    }
    return out;
}

void LayoutGroup::Place(RectTransform& child, Vec2 offset, Vec2 size) {
    child.anchorMin = child.anchorMax = Vec2(0.0f, 1.0f);
    child.sizeDelta = size;
    child.anchoredPosition = Vec2(offset.x + child.pivot.x * size.x, -offset.y - (1.0f - child.pivot.y) * size.y);
}

void UpdateLayout(GameObject& root) {
    if (!root.ActiveInHierarchy() || root.IsDestroyPending()) return;
    Transform& t = root.transform();
    for (std::size_t i = 0; i < t.ChildCount(); ++i) UpdateLayout(t.GetChild(i)->gameObject());
    // By index: a group's Apply touches only rectangles, but stay safe if it ever adds.
    for (std::size_t i = 0; i < root.Components().size(); ++i)
        if (auto* group = dynamic_cast<LayoutGroup*>(root.Components()[i].get());
            group && group->IsActiveAndEnabled() && !group->IsDestroyPending())
            group->Apply();
}

} // namespace engine
