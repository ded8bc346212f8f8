#pragma once
// Draws the open scene with OpenGL ES 3.0 (GLSL ES 3.00, nothing WebGL 2 lacks), once per
// displayed frame after the simulation step. Every active camera draws, lowest depth first,
// into its target texture or the screen (Screen's size, the window's drawable): the sky,
// every mesh renderer lit by the sun (first directional Light, with a shadow map) and the
// sky light (first ambient Light), fog towards the horizon, drifting clouds, water that
// moves, catches the sun, mirrors the clouds and foams where it meets land, particle effects, and text labels (TextMesh, and the text of canvases placed
// under a scene object, such as racers' names). A camera with a replacement shader draws
// each object with the sub-shader matched by its tag; cameras asking for depth textures get
// them as global textures. Then the screens: every canvas at the scene's root, over the
// world (UiDrawer).
//
// Needs a current GL ES 3 context (an open Window) for its whole life. On llvmpipe cost
// follows triangles, so objects outside the view are skipped and each shared mesh is
// uploaded once; one draw per object (no instancing) is the faster path there.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/scene/WorldSystem.h"

namespace engine {

class RenderTexture;
class Scene;

struct RenderSettings {
    int shadowMapSize = 1024;     // texels on a side; 0 turns shadows off
    float shadowDistance = 45;    // metres in front of the camera that get shadows
    Color skyZenith{0.30f, 0.56f, 0.92f, 1};
    Color skyHorizon{0.64f, 0.83f, 0.98f, 1};
    float fogStart = 45;          // metres from the camera
    float fogEnd = 170;
    // The screens' canvases over the world; off draws the world alone.
    bool drawScreens = true;
};

struct RenderStats {
    int cameras = 0;
    int draws = 0;
    std::int64_t triangles = 0;
};

class Renderer : public WorldSystem {
public:
    Renderer();
    ~Renderer() override;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    RenderSettings settings;

    // Draws the world's open scene (the world calls it once per displayed frame).
    void OnDraw(World& world) override;
    void Draw(Scene& scene, float time);

    const RenderStats& LastStats() const { return _stats; }

    // The frame last drawn to the screen, RGBA rows from the top; read before the window
    // swaps. Empty when nothing was drawn.
    std::vector<std::uint8_t> ReadScreen(int& width, int& height) const;
    // A colour render texture's pixels, RGBA rows from the top (empty for a depth texture).
    std::vector<std::uint8_t> ReadTexture(const std::shared_ptr<RenderTexture>& texture);
    // Meshes on the GPU: one per shared mesh drawn, however many objects show it.
    std::size_t UploadedMeshCount() const;
    // Writes that frame as a PNG; false, with an error logged naming the file, on failure.
    bool SaveScreenshot(const std::string& path) const;

    // The GL's own description ("OpenGL ES 3.2 Mesa ... llvmpipe").
    static std::string Description();

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
    RenderStats _stats;
};

// Writes RGBA rows from the top as a PNG; false, with an error logged, on failure.
bool WritePng(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba);

} // namespace engine
