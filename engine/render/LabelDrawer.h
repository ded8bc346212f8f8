#pragma once
// Draws the scene's text labels with the shared font (loaded from the assets' fonts/ui.ttf
// when nothing loaded it before): TextMesh components, and the text of canvases placed
// under a scene object (labels in the world such as racers' names; one canvas unit is
// 1.5 cm there). The atlas goes to the GPU again whenever the font's Generation()
// changes; glyphs are drawn as an alpha mask in the label's colour.
#include <GLES3/gl3.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/base/MathTypes.h"

namespace engine {

class Camera;
class GlProgram;
class Scene;

class LabelDrawer {
public:
    LabelDrawer();
    ~LabelDrawer();
    LabelDrawer(const LabelDrawer&) = delete;
    LabelDrawer& operator=(const LabelDrawer&) = delete;

    // Fills `vertices` with the labels' glyph quads (sprite layout) and calls `draw` with the
    // sprite program bound to the atlas.
    void Draw(Scene& scene, const Camera& camera, const Mat4& viewProjection, GlProgram& sprite,
              const std::function<void()>& draw, std::vector<float>& vertices);

private:
    GLuint _atlas = 0;
    std::uint64_t _generation = ~std::uint64_t(0);
};

} // namespace engine
