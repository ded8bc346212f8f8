/*
 * Places children in equal cells, row by row. Apply works out the columns and the block of cells,
 * optionally resizes the group to it, then aligns the block in the space inside the padding and
 * hands each cell to Place.
 */
#include "engine/ui/GridLayoutGroup.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {

int GridLayoutGroup::ColumnCount() const {
    if (constraintCount > 0) return constraintCount;
    const auto* self = gameObject().GetComponent<RectTransform>();
    if (!self) return 1;
    const float inner = self->Size().x - padding.left - padding.right;
    // n cells have n - 1 gaps, so one spacing is added to the width before dividing: 320 inside
    // with cells of 100 and spacing 10 gives 330 / 110 = 3.
    const float step = cellSize.x + spacing.x;
    // A little slack, so a width made for exactly n cells gives n despite rounding.
    return step > 0.0f ? std::max(1, int(std::floor((inner + spacing.x) / step + 1e-4f))) : 1;
}

void GridLayoutGroup::Apply() {
    auto* self = gameObject().GetComponent<RectTransform>();
    if (!self) return;
    const std::vector<RectTransform*> children = LayoutChildren();
    const int n = int(children.size());
    const int columns = ColumnCount();
    // Rounds up: 7 children in 3 columns make 3 rows.
    const int rows = (n + columns - 1) / columns;
    // A single unfilled row is aligned by the cells it has, not by the full column count.
    const int usedColumns = std::min(columns, n);
    const Vec2 block(usedColumns > 0 ? usedColumns * cellSize.x + (usedColumns - 1) * spacing.x : 0.0f,
                     rows > 0 ? rows * cellSize.y + (rows - 1) * spacing.y : 0.0f);
    const Vec2 padTotal(padding.left + padding.right, padding.top + padding.bottom);

    if (fitContent) {
        Vec2 size = self->Size();
        size.y = block.y + padTotal.y;
        // Uses the fixed column count, so the width stays the same with few children.
        if (constraintCount > 0) size.x = columns * cellSize.x + (columns - 1) * spacing.x + padTotal.x;
        self->SetSize(size);
    }
    // Read after the resize, so a fitted axis is aligned within its new size.
    const Vec2 inner = self->Size() - padTotal;
    const Vec2 start(padding.left + (inner.x - block.x) * HorizontalFraction(childAlignment),
                     padding.top + (inner.y - block.y) * VerticalFraction(childAlignment));
    for (int i = 0; i < n; ++i) {
        const Vec2 cell(float(i % columns), float(i / columns));
        Place(*children[i], start + cell * (cellSize + spacing), cellSize);
    }
}

} // namespace engine
