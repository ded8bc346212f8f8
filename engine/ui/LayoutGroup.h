#pragma once
// Base of the layout groups: components that place their object's active children (those
// with a RectTransform) instead of the children's own anchors. A placed child gets its
// anchors moved to the group's upper-left corner, keeps its pivot and size (grids give it
// the cell size), and gets the anchoredPosition that puts it in its slot; its own scale is
// not counted, so an animated child does not push its neighbours around.
//
// Layout runs before every hit test and before drawing (UiSystem); UpdateLayout(root) runs
// it at once for one tree, children's groups before their parent's, so a group that sizes
// itself to its content is measured before its parent places it.
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/scene/Component.h"
#include "engine/ui/Alignment.h"

namespace engine {

class GameObject;
class RectTransform;

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
    bool operator==(const Padding&) const = default;
};

class LayoutGroup : public Component {
public:
    Padding padding;
    Alignment childAlignment = Alignment::UpperLeft;
    // Resize the group to its content (see each kind for which axes).
    bool fitContent = false;

    // Places the children now.
    virtual void Apply() = 0;

protected:
    // The children it places, in sibling order.
    std::vector<RectTransform*> LayoutChildren() const;
    // Puts a child at `offset` from the group's upper-left corner (x right, y down).
    static void Place(RectTransform& child, Vec2 offset, Vec2 size);
};

// Lays out every active group in the tree under (and including) `root`.
void UpdateLayout(GameObject& root);

} // namespace engine
