#pragma once
// Pictures of the game's looks, drawn by the game's own renderer from the game's own
// templates: a skin (the character template "character/<name>") in a three-quarter view, a
// brick style (the racers' brick material on the carried and laid brick template) as a
// small stack and a short laid row, and a course (scene "<n>") seen from high above, fitted
// to its islands. Nothing here knows how a skin or a brick looks: whatever the templates
// hold is drawn.
//
// One gallery keeps one game session, one renderer and one target texture for all its
// pictures. It needs a current GL ES 3 context (an open engine::Window) for its whole life.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/Material.h"

class GameSession;

namespace engine {
class Camera;
class GameObject;
class Renderer;
class RenderTexture;
} // namespace engine

struct GalleryPicture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba; // rows from the top

    bool Empty() const { return rgba.empty(); }
};

// Studio: a soft backdrop and a floor that catches the shadow. Clear: the subject alone on
// a transparent background (the store's tiles draw their own).
enum class Backdrop { Studio, Clear };

class Gallery {
public:
    // Reads templates and scenes from `assetsDir`; `dataDir` is a scratch folder for the
    // session's preferences.
    Gallery(const std::string& assetsDir, const std::string& dataDir);
    ~Gallery();
    Gallery(const Gallery&) = delete;
    Gallery& operator=(const Gallery&) = delete;

    // Each picture is empty, with an error logged, when its template or scene cannot be built.
    GalleryPicture Skin(int id, int width, int height, Backdrop backdrop = Backdrop::Studio);
    GalleryPicture SkinOf(const std::string& templatePath, int width, int height, Backdrop backdrop);
    GalleryPicture Brick(int id, int width, int height, Backdrop backdrop = Backdrop::Studio);
    GalleryPicture BrickOf(const engine::Material& style, int width, int height, Backdrop backdrop);
    GalleryPicture Course(int scene, int width, int height);

    // The brick styles in style order, as the player's racer template holds them.
    const std::vector<engine::Material>& BrickStyles() const { return _brickStyles; }

private:
    void OpenStudio();
    GalleryPicture Shoot(int width, int height, Backdrop backdrop, const std::vector<engine::GameObject*>& subject,
                         float yawDegrees, float pitchDegrees);
    GalleryPicture Read(int width, int height);

    std::unique_ptr<GameSession> _session;
    std::unique_ptr<engine::Renderer> _renderer;
    std::shared_ptr<engine::RenderTexture> _target;
    std::vector<engine::Material> _brickStyles;
    engine::GameObject* _floor = nullptr;
    engine::Camera* _camera = nullptr;
    bool _studioOpen = false;
};

// Share of pixels (0..1) where two pictures of one size differ visibly: some channel by
// more than `tolerance` of 255 (a step of about 2%, which a flat colour shows). 1 when the
// sizes differ.
double VisibleDifference(const GalleryPicture& a, const GalleryPicture& b, int tolerance = 6);
// Two pictures of one framing count as alike below this share of visibly different pixels.
// Drawing is deterministic, so the same template drawn twice differs in no pixel at all,
// while the closest of the skins drawn only in colours (shirts of #4473E5 and #4488E5)
// still differ over 15% of the picture, the closest brick styles over 30%: half a percent
// (a button or a buckle) is far from both.
constexpr double kAlikeBelow = 0.005;
// Pairs (i < j) of pictures whose visible difference is below `threshold`.
std::vector<std::pair<int, int>> LookAlikes(const std::vector<GalleryPicture>& pictures, double threshold);
