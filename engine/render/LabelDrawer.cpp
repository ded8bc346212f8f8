#include "engine/render/LabelDrawer.h"

namespace engine {

LabelDrawer::LabelDrawer() = default;
LabelDrawer::~LabelDrawer() {
    if (_atlas) glDeleteTextures(1, &_atlas);
}

void LabelDrawer::Draw(Scene&, const Camera&, const Mat4&, GlProgram&, const std::function<void()>&,
                       std::vector<float>&) {}

} // namespace engine
