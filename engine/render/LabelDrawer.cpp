#include "engine/render/LabelDrawer.h"

#include <glm/gtc/type_ptr.hpp>

#include "engine/render/Camera.h"
#include "engine/render/GameFont.h"
#include "engine/render/GlProgram.h"
#include "engine/render/TextMesh.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/text/Font.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace engine {
namespace {

// One text block to place: its glyphs, where its top-left corner sits in the object's
// plane (metres), the metres per line height and the object's placement.
struct Label {
    TextBlock block;
    Vec2 origin;
    float lineHeight;
    Mat4 toWorld;
    Color color;
    std::string text;
    int pixelSize;
    float lineSpacing, align;
    int anchor = -1;      // a TextMesh's TextAnchor; -1 for canvas text, placed in its rectangle
    Alignment rectAlignment = Alignment::MiddleCenter;
    Vec2 rect{0};         // canvas text's rectangle, metres
};

// Metres per unit of a canvas placed in the scene (a racer's name tag).
constexpr float kWorldCanvasUnit = 0.015f;

float AnchorX(int column) { return column * 0.5f; } // 0 left, 0.5 centre, 1 right
float AnchorY(int row) { return row * 0.5f; }       // 0 upper, 0.5 middle, 1 lower

void PushQuad(std::vector<float>& out, const Label& l, const GlyphQuad& q, Vec2 shift, const Color& color) {
    const Vec2 lo = l.origin + q.min * l.lineHeight + shift, hi = l.origin + q.max * l.lineHeight + shift;
    const Vec3 corners[4] = {Vec3(l.toWorld * Vec4(lo.x, lo.y, 0, 1)), Vec3(l.toWorld * Vec4(hi.x, lo.y, 0, 1)),
                             Vec3(l.toWorld * Vec4(hi.x, hi.y, 0, 1)), Vec3(l.toWorld * Vec4(lo.x, hi.y, 0, 1))};
    const Vec2 uvs[4] = {q.uvMin, {q.uvMax.x, q.uvMin.y}, q.uvMax, {q.uvMin.x, q.uvMax.y}};
    for (int k : {0, 1, 2, 0, 2, 3})
        out.insert(out.end(), {corners[k].x, corners[k].y, corners[k].z, uvs[k].x, uvs[k].y, color.r, color.g,
                               color.b, color.a});
}

} // namespace

LabelDrawer::LabelDrawer() = default;
LabelDrawer::~LabelDrawer() {
    if (_atlas) glDeleteTextures(1, &_atlas);
}

void LabelDrawer::Draw(Scene& scene, const Camera& camera, const Mat4& viewProjection, GlProgram& sprite,
                       const std::function<void()>& draw, std::vector<float>& vertices) {
    if (!EnsureGameFont()) return;
    Font& font = Font::Shared();
    auto visible = [&](const GameObject& o) { return (camera.cullingMask & (1 << o.Layer())) != 0; };

    std::vector<Label> labels;
    for (TextMesh* t : scene.FindObjectsOfType<TextMesh>()) {
        if (t->text.empty() || !visible(t->gameObject())) continue;
        Label l;
        l.text = t->text;
        l.pixelSize = t->fontSize;
        l.lineSpacing = t->lineSpacing;
        l.align = float(int(t->alignment)) * 0.5f;
        l.lineHeight = t->characterSize;
        l.toWorld = t->transform().LocalToWorldMatrix();
        l.color = t->color;
        l.anchor = int(t->anchor);
        labels.push_back(std::move(l));
    }
    // Text on canvases placed under a scene object: in the canvas's plane, centred in its
    // rectangle.
    for (Text* t : scene.FindObjectsOfType<Text>()) {
        if (t->text.empty() || !visible(t->gameObject())) continue;
        const Canvas* canvas = t->gameObject().GetComponentInParent<Canvas>();
        if (!canvas || !canvas->transform().Parent()) continue; // a screen, drawn with the UI
        Label l;
        l.text = t->text;
        l.pixelSize = t->fontSize;
        l.lineSpacing = 1;
        l.align = HorizontalFraction(t->alignment);
        l.lineHeight = float(t->fontSize) * kWorldCanvasUnit;
        l.toWorld = t->transform().LocalToWorldMatrix();
        l.color = t->color;
        const RectTransform* rect = t->gameObject().GetComponent<RectTransform>();
        l.rect = rect ? rect->sizeDelta * kWorldCanvasUnit : Vec2(0);
        l.rectAlignment = t->alignment;
        labels.push_back(std::move(l));
    }
    if (labels.empty()) return;

    // Lay out every label; should the atlas have been rearranged on the way, once more, so
    // all blocks address the same arrangement.
    for (int pass = 0; pass < 2; ++pass) {
        bool current = true;
        for (Label& l : labels) l.block = font.Layout(l.text, l.pixelSize, l.lineSpacing, l.align);
        for (const Label& l : labels) current = current && font.IsCurrent(l.block);
        if (current) break;
    }
    // Place each block by its anchor (TextMesh) or in its rectangle (canvas text).
    for (Label& l : labels) {
        const Vec2 size = l.block.size * l.lineHeight;
        if (l.anchor >= 0) {
            l.origin = Vec2(-AnchorX(l.anchor % 3) * size.x, AnchorY(l.anchor / 3) * size.y);
        } else {
            const float fx = HorizontalFraction(l.rectAlignment), fy = VerticalFraction(l.rectAlignment);
            l.origin = Vec2(-l.rect.x * 0.5f + fx * (l.rect.x - size.x), l.rect.y * 0.5f - fy * (l.rect.y - size.y));
        }
    }

    if (!_atlas) glGenTextures(1, &_atlas);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, _atlas);
    if (font.Generation() != _generation) {
        _generation = font.Generation();
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.AtlasWidth(), font.AtlasHeight(), 0, GL_RED, GL_UNSIGNED_BYTE,
                     font.Pixels().data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }

    vertices.clear();
    for (const Label& l : labels) {
        // A soft dark copy a little down and right keeps light text readable on light ground.
        const Color shade{0, 0, 0, 0.45f * l.color.a};
        const Vec2 offset(l.lineHeight * 0.06f, -l.lineHeight * 0.06f);
        for (const GlyphQuad& q : l.block.quads) PushQuad(vertices, l, q, offset, shade);
        for (const GlyphQuad& q : l.block.quads) PushQuad(vertices, l, q, Vec2(0), l.color);
    }
    if (vertices.empty()) return;
    sprite.Use();
    glUniformMatrix4fv(sprite.Uniform("uViewProjection"), 1, GL_FALSE, glm::value_ptr(viewProjection));
    glUniform1i(sprite.Uniform("uAtlas"), 0);
    draw();
}

} // namespace engine
