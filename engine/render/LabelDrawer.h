#pragma once
// Draws the scene's text labels with the shared font: TextMesh components, and the text of
// canvases placed under a scene object (world-space labels such as racers' names).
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
