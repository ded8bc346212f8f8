#pragma once
// Cells of one size in rows, filled left to right and top to bottom; the block of cells is
// aligned in the group by childAlignment. constraintCount fixes the number of columns;
// 0 fits as many as the group's width takes. With fitContent the group takes the block's
// height (and, with a fixed column count, its width), padding included.
#include "engine/ui/LayoutGroup.h"

namespace engine {

class GridLayoutGroup : public LayoutGroup {
public:
    Vec2 cellSize{100.0f, 100.0f};
    Vec2 spacing{0.0f, 0.0f};
    int constraintCount = 0;

    void Apply() override;
    // Columns used for the current width (at least 1).
    int ColumnCount() const;
};

} // namespace engine
