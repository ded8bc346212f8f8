#pragma once
// Rows and columns: children one after another along one axis with `spacing` between
// them, the whole run aligned in the group by childAlignment, each child aligned across.
// With fitContent the group takes the length of its run (plus padding) along its axis;
// across it keeps its own size.
#include "engine/ui/LayoutGroup.h"

namespace engine {

class LinearLayoutGroup : public LayoutGroup {
public:
    float spacing = 0.0f;

    void Apply() override;

protected:
    explicit LinearLayoutGroup(bool vertical) : _vertical(vertical) {}

private:
    bool _vertical;
};

// Left to right.
class HorizontalLayoutGroup : public LinearLayoutGroup {
public:
    HorizontalLayoutGroup() : LinearLayoutGroup(false) {}
};

// Top to bottom.
class VerticalLayoutGroup : public LinearLayoutGroup {
public:
    VerticalLayoutGroup() : LinearLayoutGroup(true) {}
};

} // namespace engine
