#include "tools/Gallery.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "app/GameSession.h"
#include "engine/base/Log.h"
#include "engine/nav/NavSurface.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Renderer.h"
#include "engine/scene/GameObject.h"
#include "game/core/GameConst.h"
#include "game/race/LevelEnd.h"
#include "game/race/LevelStart.h"
#include "game/racers/Role.h"

namespace {

using engine::Vec3;

// Every picture is drawn at twice its size and averaged down: smooth edges without the
// renderer knowing about it.
constexpr int kSupersample = 2;
// The studio: a pale blue wall and a near-white floor that takes the sun's shadow.
constexpr engine::Color kBackdrop{0.84f, 0.91f, 0.97f, 1};
constexpr engine::Color kFloor{0.95f, 0.96f, 0.97f, 1};
// The store tiles' own blue, so that the soft edges of a clear picture blend into the tile.
constexpr engine::Color kClear{0.25f, 0.45f, 0.75f, 0};

// The corners of a mesh's box in its own space.
// The corners of a mesh's box in its own space. Worked out each time: generated meshes come
// and go with the objects that hold them, so an address may name another mesh later.
std::vector<Vec3> CornersOf(const engine::Mesh& mesh) {
    std::vector<Vec3> corners;
    if (mesh.positions.empty()) return corners;
    Vec3 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
    for (const Vec3& p : mesh.positions) lo = glm::min(lo, p), hi = glm::max(hi, p);
    for (int k = 0; k < 8; ++k) corners.push_back(Vec3(k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z));
    return corners;
}

// The world corners of every mesh drawn under `root`.
void AddCorners(engine::GameObject& root, std::vector<Vec3>& points, bool withNodes = false) {
    if (withNodes) {
        // The places of its nodes too (a grid slot may have nothing drawn on it).
        std::vector<const engine::Transform*> open{&root.transform()};
        while (!open.empty()) {
            const engine::Transform* t = open.back();
            open.pop_back();
            points.push_back(t->Position());
            for (std::size_t i = 0; i < t->ChildCount(); ++i) open.push_back(t->GetChild(i));
        }
    }
    for (engine::MeshRenderer* r : root.GetComponentsInChildren<engine::MeshRenderer>()) {
        const auto* filter = r->gameObject().GetComponent<engine::MeshFilter>();
        if (!filter || !filter->GetMesh()) continue;
        const engine::Mat4& m = r->transform().LocalToWorldMatrix();
        for (const Vec3& c : CornersOf(*filter->GetMesh())) points.push_back(Vec3(m * engine::Vec4(c, 1)));
    }
}

struct Framing {
    Vec3 position, forward;
    float nearest = 0, farthest = 0; // distances of the points from the camera along its view
};

Vec3 Direction(float yawDegrees, float pitchDegrees) {
    const float yaw = glm::radians(yawDegrees), pitch = glm::radians(pitchDegrees);
    return Vec3(std::sin(yaw) * std::cos(pitch), -std::sin(pitch), std::cos(yaw) * std::cos(pitch));
}

// Where a perspective camera looking along `forward` stands so that every point shows, with
// `margin` (a share of the picture) left free around them.
Framing Fit(const std::vector<Vec3>& points, Vec3 forward, float fovDegrees, float aspect, float margin) {
    const Vec3 right = glm::normalize(glm::cross(Vec3(0, 1, 0), forward));
    const Vec3 up = glm::cross(forward, right);
    const float tanV = std::tan(glm::radians(fovDegrees) * 0.5f) * (1 - margin), tanH = tanV * aspect;
    Vec3 center(0);
    for (const Vec3& p : points) center += p;
    center /= float(points.size());
    Framing f;
    f.forward = forward;
    // Twice: the second pass centres what the first one framed.
    for (int pass = 0; pass < 2; ++pass) {
        float distance = 0;
        for (const Vec3& p : points) {
            const Vec3 q = p - center;
            const float z = glm::dot(q, forward);
            distance = std::max({distance, std::abs(glm::dot(q, right)) / tanH - z, std::abs(glm::dot(q, up)) / tanV - z});
        }
        f.position = center - forward * distance;
        float loX = 1e9f, hiX = -1e9f, loY = 1e9f, hiY = -1e9f;
        f.nearest = 1e9f, f.farthest = 0;
        for (const Vec3& p : points) {
            const Vec3 q = p - f.position;
            const float z = std::max(glm::dot(q, forward), 1e-3f);
            loX = std::min(loX, glm::dot(q, right) / z), hiX = std::max(hiX, glm::dot(q, right) / z);
            loY = std::min(loY, glm::dot(q, up) / z), hiY = std::max(hiY, glm::dot(q, up) / z);
            f.nearest = std::min(f.nearest, z), f.farthest = std::max(f.farthest, z);
        }
        // Move the middle of the framed points to the middle of the picture, at their depth.
        const float depth = glm::dot(center - f.position, forward);
        center += right * ((loX + hiX) * 0.5f * depth) + up * ((loY + hiY) * 0.5f * depth);
    }
    return f;
}

void Aim(engine::Camera& camera, const Framing& f) {
    camera.transform().SetPosition(f.position);
    camera.transform().SetRotation(engine::LookRotation(f.forward));
    camera.nearClipPlane = std::max(0.05f, f.nearest * 0.5f);
    camera.farClipPlane = std::max(camera.nearClipPlane + 1, f.farthest * 3);
}

void DestroyNow(engine::World& world, const std::vector<engine::GameObject*>& objects) {
    for (engine::GameObject* o : objects) world.Destroy(o);
    world.ActiveScene().FlushDestroyed();
}

SessionSettings StudioSession(const std::string& assetsDir, const std::string& dataDir) {
    SessionSettings s;
    s.assetsDir = assetsDir;
    s.dataDir = dataDir;
    s.seed = 1;
    s.gameRules = false; // scenes are looked at, not raced
    s.firstScene = "";
    return s;
}

} // namespace

Gallery::Gallery(const std::string& assetsDir, const std::string& dataDir)
    : _session(std::make_unique<GameSession>(StudioSession(assetsDir, dataDir))),
      _renderer(std::make_unique<engine::Renderer>()) {
    _renderer->settings.drawScreens = false;
    // The brick styles as the player's racer carries them: read from its template.
    engine::World& world = _session->World();
    if (engine::GameObject* racer = world.Instantiate("model/Player")) {
        if (const Role* role = racer->GetComponent<Role>()) _brickStyles = role->blockMats;
        DestroyNow(world, {racer});
    }
}

Gallery::~Gallery() {
    _renderer.reset(); // its GL objects go while the session's scene is still there
    _session.reset();
}

void Gallery::OpenStudio() {
    if (_studioOpen) return;
    engine::World& world = _session->World();
    engine::Scene& scene = world.ActiveScene();
    for (std::size_t i = 0; i < scene.RootCount(); ++i) scene.GetRoot(i)->SetActive(false);
    engine::GameObject* studio = world.CreateObject("Gallery studio");
    world.Instantiate("course/Sun", &studio->transform()); // the game's sun and sky light
    _floor = world.CreateObject("Floor", &studio->transform());
    _floor->AddComponent<engine::MeshFilter>()->SetPrimitiveName("cylinder");
    _floor->AddComponent<engine::MeshRenderer>()->material.color = kFloor;
    _floor->transform().SetLocalScale(Vec3(60, 0.01f, 60));
    _floor->transform().SetLocalPosition(Vec3(0, -0.01f, 0));
    _camera = world.CreateObject("Gallery camera", &studio->transform())->AddComponent<engine::Camera>();
    _camera->clearFlags = engine::CameraClearFlags::SolidColor;
    _studioOpen = true;
}

GalleryPicture Gallery::Skin(int id, int width, int height, Backdrop backdrop) {
    if (id < 0 || id >= GameConst::SkinTotalCount) {
        engine::Log::Error("gallery: no skin " + std::to_string(id));
        return {};
    }
    return SkinOf("character/" + GameConst::SkinNames[std::size_t(id)], width, height, backdrop);
}

GalleryPicture Gallery::SkinOf(const std::string& templatePath, int width, int height, Backdrop backdrop) {
    OpenStudio();
    engine::World& world = _session->World();
    engine::GameObject* model = world.Instantiate(templatePath);
    if (!model) return {};
    // The character faces -z in its own space (a racer turns it round to run along +z).
    GalleryPicture picture = Shoot(width, height, backdrop, {model}, 40, 12);
    DestroyNow(world, {model});
    return picture;
}

GalleryPicture Gallery::Brick(int id, int width, int height, Backdrop backdrop) {
    if (id < 0 || id >= int(_brickStyles.size())) {
        engine::Log::Error("gallery: no brick style " + std::to_string(id) + " in model/Player's blockMats");
        return {};
    }
    return BrickOf(_brickStyles[std::size_t(id)], width, height, backdrop);
}

GalleryPicture Gallery::BrickOf(const engine::Material& style, int width, int height, Backdrop backdrop) {
    OpenStudio();
    engine::World& world = _session->World();
    std::vector<engine::GameObject*> bricks;
    auto place = [&](Vec3 position, float yawDegrees) {
        engine::GameObject* brick = world.Instantiate("model/PaveBrick");
        if (!brick) return;
        if (auto* r = brick->GetComponentInChildren<engine::MeshRenderer>(true)) r->material = style;
        brick->transform().SetPosition(position);
        brick->transform().SetEulerAngles(Vec3(0, yawDegrees, 0));
        bricks.push_back(brick);
    };
    // A short laid row, as on a bridge, and a small stack behind it, as carried.
    for (int i = 0; i < 3; ++i) place(Vec3(-0.9f + 0.85f * float(i), 0.1f, -0.6f), 0);
    for (int i = 0; i < 5; ++i) place(Vec3(0.45f, 0.1f + 0.2f * float(i), 0.75f), (i % 2 ? 6.0f : -4.0f) + 90);
    GalleryPicture picture = bricks.empty() ? GalleryPicture{} : Shoot(width, height, backdrop, bricks, 35, 28);
    DestroyNow(world, bricks);
    return picture;
}

GalleryPicture Gallery::Shoot(int width, int height, Backdrop backdrop, const std::vector<engine::GameObject*>& subject,
                              float yawDegrees, float pitchDegrees) {
    std::vector<Vec3> points;
    for (engine::GameObject* o : subject) AddCorners(*o, points);
    if (points.empty()) return {};
    _floor->SetActive(backdrop == Backdrop::Studio);
    _camera->fieldOfView = 30;
    _camera->backgroundColor = backdrop == Backdrop::Studio ? kBackdrop : kClear;
    // A clear picture sits in a tile that has its own border: it takes all the room.
    const float margin = backdrop == Backdrop::Studio ? 0.08f : 0.02f;
    const Framing f = Fit(points, Direction(yawDegrees, pitchDegrees), _camera->fieldOfView, float(width) / float(height), margin);
    Aim(*_camera, f);
    _renderer->settings.shadowDistance = 12;
    _renderer->settings.fogStart = 1000;
    _renderer->settings.fogEnd = 2000;
    return Read(width, height);
}

GalleryPicture Gallery::Course(int scene, int width, int height) {
    engine::World& world = _session->World();
    _studioOpen = false;
    _floor = nullptr;
    _camera = nullptr;
    if (!world.LoadScene(std::to_string(scene))) return {};
    engine::Scene& s = world.ActiveScene();
    // The scene's own cameras stay out of it.
    for (engine::Camera* c : s.FindObjectsOfType<engine::Camera>()) c->gameObject().SetActive(false);
    // The course is what racers run on (islands and lanes) and its start and finish.
    std::vector<Vec3> points;
    for (engine::NavSurface* n : s.FindObjectsOfType<engine::NavSurface>()) AddCorners(n->gameObject(), points);
    for (LevelStart* l : s.FindObjectsOfType<LevelStart>()) AddCorners(l->gameObject(), points, true);
    for (LevelEnd* l : s.FindObjectsOfType<LevelEnd>()) AddCorners(l->gameObject(), points, true);
    if (points.empty()) {
        engine::Log::Error("gallery: scene " + std::to_string(scene) + " has no islands to show");
        return {};
    }
    engine::Camera* camera = world.CreateObject("Gallery camera")->AddComponent<engine::Camera>();
    camera->clearFlags = engine::CameraClearFlags::Skybox;
    camera->fieldOfView = 40;
    // From high above, from the side that shows the course largest; of sides that do about
    // as well, the one behind the start, so that the race runs up the picture.
    Vec3 along(0, 0, 1);
    const auto starts = s.FindObjectsOfType<LevelStart>();
    const auto ends = s.FindObjectsOfType<LevelEnd>();
    if (!starts.empty() && !ends.empty()) {
        const Vec3 d = ends[0]->transform().Position() - starts[0]->transform().Position();
        if (glm::length(Vec3(d.x, 0, d.z)) > 1) along = glm::normalize(Vec3(d.x, 0, d.z));
    }
    constexpr float kPitch = 38;
    Framing best;
    float bestCost = std::numeric_limits<float>::max();
    for (int yaw = 0; yaw < 360; yaw += 15) {
        const Vec3 forward = Direction(float(yaw), kPitch);
        const Framing f = Fit(points, forward, camera->fieldOfView, float(width) / float(height), 0.03f);
        const float away = 1 - glm::dot(glm::normalize(Vec3(forward.x, 0, forward.z)), along); // 0 to 2
        const float cost = (f.nearest + f.farthest) * (1 + 0.1f * away);
        if (cost < bestCost) bestCost = cost, best = f;
    }
    Aim(*camera, best);
    // No fog over the course; shadows over all of it (the sun's view is fitted in front of
    // the camera, at 0.45 of the shadow distance).
    const float ahead = glm::length(Vec3(best.forward.x, 0, best.forward.z)) * (best.nearest + best.farthest) * 0.5f;
    _renderer->settings.shadowDistance = std::max(ahead / 0.45f, best.farthest);
    _renderer->settings.fogStart = best.farthest * 1.1f;
    _renderer->settings.fogEnd = best.farthest * 2.5f;
    _camera = camera;
    GalleryPicture picture = Read(width, height);
    _camera = nullptr;
    return picture;
}

GalleryPicture Gallery::Read(int width, int height) {
    const int w = width * kSupersample, h = height * kSupersample;
    if (!_target || _target->Width() != w || _target->Height() != h)
        _target = std::make_shared<engine::RenderTexture>(w, h, 24);
    _camera->targetTexture = _target;
    _renderer->Draw(_session->World().ActiveScene(), 0);
    const std::vector<std::uint8_t> big = _renderer->ReadTexture(_target);
    _camera->targetTexture = nullptr;
    if (big.size() != std::size_t(w) * h * 4) return {};
    GalleryPicture p{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4)};
    // Averaged down; colour weighted by coverage, so clear edges take no background colour.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            int rgb[3] = {0, 0, 0}, alpha = 0;
            for (int dy = 0; dy < kSupersample; ++dy)
                for (int dx = 0; dx < kSupersample; ++dx) {
                    const std::uint8_t* s = &big[(std::size_t(y * kSupersample + dy) * w + x * kSupersample + dx) * 4];
                    for (int c = 0; c < 3; ++c) rgb[c] += s[c] * s[3];
                    alpha += s[3];
                }
            std::uint8_t* d = &p.rgba[(std::size_t(y) * width + x) * 4];
            for (int c = 0; c < 3; ++c) d[c] = std::uint8_t(alpha ? (rgb[c] + alpha / 2) / alpha : 0);
            d[3] = std::uint8_t((alpha + kSupersample * kSupersample / 2) / (kSupersample * kSupersample));
        }
    return p;
}

double VisibleDifference(const GalleryPicture& a, const GalleryPicture& b, int tolerance) {
    if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size() || a.Empty()) return 1;
    std::size_t differ = 0;
    for (std::size_t i = 0; i < a.rgba.size(); i += 4)
        for (int c = 0; c < 4; ++c)
            if (std::abs(int(a.rgba[i + c]) - int(b.rgba[i + c])) > tolerance) {
                ++differ;
                break;
            }
    return double(differ) / double(a.rgba.size() / 4);
}

std::vector<std::pair<int, int>> LookAlikes(const std::vector<GalleryPicture>& pictures, double threshold) {
    std::vector<std::pair<int, int>> pairs;
    for (std::size_t i = 0; i < pictures.size(); ++i)
        for (std::size_t j = i + 1; j < pictures.size(); ++j)
            if (VisibleDifference(pictures[i], pictures[j]) < threshold) pairs.emplace_back(int(i), int(j));
    return pairs;
}
