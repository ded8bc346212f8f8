/*
 * Lines children up in a row or column, sharing one code path by indexing vectors with the running
 * axis. Apply measures the children, optionally fits the group along that axis, then places them
 * one after another.
 */
#include "engine/ui/LinearLayoutGroup.h"

#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"

namespace engine {

void LinearLayoutGroup::Apply() {
    auto* self = gameObject().GetComponent<RectTransform>();
    if (!self) return;
    const std::vector<RectTransform*> children = LayoutChildren();
    // Axis 0 runs along x, 1 along y; offsets are measured right and down from the corner.
    const int along = _vertical ? 1 : 0;
    const int across = 1 - along;
    const Vec2 padStart(padding.left, padding.top);
    const Vec2 padTotal(padding.left + padding.right, padding.top + padding.bottom);

    std::vector<Vec2> sizes;
    float run = 0.0f;
    for (RectTransform* c : children) {
        // Measured before Place rewrites the children's anchors and sizes.
        sizes.push_back(c->Size());
        run += sizes.back()[along];
    }
    // The empty check keeps the unsigned size() - 1 from wrapping around.
    if (!children.empty()) run += spacing * float(children.size() - 1);

    if (fitContent) {
        Vec2 size = self->Size();
        size[along] = run + padTotal[along];
        self->SetSize(size);
    }
    const Vec2 inner = self->Size() - padTotal;
    const Vec2 fraction(HorizontalFraction(childAlignment), VerticalFraction(childAlignment));

    // The run is aligned as a whole: 300 inside with a run of 200, centred, starts 50 after the
    // padding. A run that is too long gives a negative offset and spills over both ends equally
    // when centred.
    float cursor = padStart[along] + (inner[along] - run) * fraction[along];
    for (std::size_t i = 0; i < children.size(); ++i) {
        Vec2 offset;
        offset[along] = cursor;
        // Across the run, each child is aligned by its own size.
        offset[across] = padStart[across] + (inner[across] - sizes[i][across]) * fraction[across];
        Place(*children[i], offset, sizes[i]);
        cursor += sizes[i][along] + spacing;
    }
}

} // namespace engine
