/*
 * Turns the widget trees of the root canvases into one vertex array and a list of batches, then
 * draws them all with one shader. Draw sorts the canvases and has Gather walk each tree; Walk
 * hands images and texts to the drawing methods, which call Use to pick a batch and then Quad or
 * Vertex to fill it. The walk sets scale and clip, Use sets kind, and Vertex reads scale and kind,
 * so Use has to come before any vertex. Draw calls wait until gathering is over, because a text
 * laid out late can rearrange the glyph atlas and force a second pass.
 */
#include "engine/render/UiDrawer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/base/Text.h"
#include "engine/base/Utf8.h"
#include "engine/input/Input.h"
#include "engine/render/GameFont.h"
#include "engine/render/GlProgram.h"
#include "engine/render/GlShaderSources.h"
#include "engine/render/SpriteCache.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "engine/text/Font.h"
#include "engine/text/TextFit.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"

namespace engine {
namespace {

// Travels with each vertex as a float, which lets solid, sprite and glyph triangles share one
// batch.
enum Kind { kSolid = 0, kSprite = 1, kGlyphs = 2 };
// Position 2, texture coordinates 2, colour 4, kind 1. The attribute pointers in Impl and the list
// in Vertex both follow this layout.
constexpr int kFloatsPerVertex = 9;
// Behind selected text.
constexpr Color kSelection{0.35f, 0.6f, 1.0f, 0.5f};

// A run of triangles drawn in one call: one sprite texture (0 while none is needed; plain
// colour and text go with any) and one clip.
struct Batch {
    GLuint texture;
    std::optional<Rect> clip; // framebuffer pixels
    std::size_t first, count; // vertices
};

// The first component of type T that is running and not about to be destroyed, or null. A disabled
// one is passed over, so a later one of the same type can still be found.
template <class T>
T* Running(const GameObject& o) {
    for (const auto& c : o.Components())
        if (auto* t = dynamic_cast<T*>(c.get()); t && t->IsActiveAndEnabled() && !t->IsDestroyPending()) return t;
    return nullptr;
}

// With no clip so far, b alone is the result. Rectangles that do not meet give size zero, not a
// negative one: 0..10 against 20..30 has x0 = 20 and x1 = 10, so the width is 0 and nothing shows.
std::optional<Rect> Intersect(const std::optional<Rect>& a, const Rect& b) {
    if (!a) return b;
    const float x0 = std::max(a->x, b.x), y0 = std::max(a->y, b.y);
    const float x1 = std::min(a->x + a->width, b.x + b.width), y1 = std::min(a->y + a->height, b.y + b.height);
    return Rect{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// The look of a button's own graphic: darker while held, greyed while it cannot be pressed.
Color ButtonLook(const GameObject& o, Color c) {
    const Button* b = Running<Button>(o);
    if (!b) return c;
    if (!b->interactable) {
        const float grey = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
        // Three quarters of the way to grey, then 15% darker: v = 1 with grey = 0.6 gives 0.7 *
        // 0.85 = 0.595.
        const auto toGrey = [&](float v) { return (v + (grey - v) * 0.75f) * 0.85f; };
        return Color{toGrey(c.r), toGrey(c.g), toGrey(c.b), c.a * 0.75f};
    }
    if (b->IsPressed()) return Color{c.r * 0.7f, c.g * 0.7f, c.b * 0.7f, c.a};
    return c;
}

// A point on the edge of the square [-1, 1]^2 in the direction of `degrees`.
Vec2 OnSquare(float degrees) {
    const float a = glm::radians(degrees);
    const Vec2 d(std::cos(a), std::sin(a));
    // Dividing by the larger component pushes the unit vector out to the square's edge: 45 degrees
    // is about (0.707, 0.707) and becomes (1, 1). The divisor is at least about 0.707, so it
    // cannot be zero.
    return d / std::max(std::abs(d.x), std::abs(d.y));
}

} // namespace

// Owns the GL objects and the geometry gathered for the frame. Its constructor and destructor both
// make GL calls, so the context must be current at both times.
struct UiDrawer::Impl {
    GlProgram program{glsl::kUiVertex, glsl::kUiFragment, "ui"};
    GLuint vao = 0, vbo = 0, atlas = 0;
    // Starts at a value no upload has recorded, so that the first comparison in Draw leads to an
    // upload.
    std::uint64_t atlasGeneration = ~std::uint64_t(0);
    SpriteCache sprites;
    std::vector<float> vertices;
    std::vector<Batch> batches;
    // The atlas arrangement behind each text laid out in this pass; Draw compares them with the
    // current one.
    std::vector<std::uint64_t> layoutsUsed;
    // This canvas's pixels per unit, the clip in force, what is being drawn, the frame's game
    // time.
    float scale = 1;
    float kind = kSolid;
    std::optional<Rect> clip;
    float time = 0;

    struct LaidOut {
        // Every input of the layout joined into one string; any difference means laying out again.
        std::string key;
        TextBlock block;
        std::string shown;
    };
    // Keyed by address alone, which is safe to reuse because a new Text at an old address must
    // still match the key. Draw empties the whole table when it outgrows its use: with 36 layouts
    // in the frame, beyond 4 * (36 + 64) = 400 entries.
    std::unordered_map<const Text*, LaidOut> texts;

    Impl() {
        glGenVertexArrays(1, &vao);
        glGenBuffers(1, &vbo);
        glBindVertexArray(vao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        const GLsizei stride = kFloatsPerVertex * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        // With a buffer bound, the last argument is a byte offset: floats 0-1 hold the position,
        // 2-3 the texture coordinates, 4-7 the colour and 8 the kind.
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(2 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(4 * sizeof(float)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(8 * sizeof(float)));
        glBindVertexArray(0);
    }
    ~Impl() {
        glDeleteVertexArrays(1, &vao);
        glDeleteBuffers(1, &vbo);
        // Made only when the first text is drawn, so it can still be 0 here.
        if (atlas) glDeleteTextures(1, &atlas);
    }

    // Continues the last batch if the clip is the same and the textures do not conflict: texture 0
    // fits any batch, and a batch without a texture adopts the first one it is given. Solid,
    // sprite 5, glyphs, sprite 5 make one batch; sprite 7 then opens another. Only the last batch
    // is considered, because joining an earlier one would change what covers what.
    void Use(Kind what, GLuint texture = 0) {
        kind = float(what);
        if (!batches.empty()) {
            Batch& b = batches.back();
            if (b.clip == clip && (texture == 0 || b.texture == texture || b.texture == 0)) {
                if (texture) b.texture = texture;
                return;
            }
        }
        // Floats to vertices: 180 floats already stored put the new batch's start at vertex 20.
        const std::size_t at = vertices.size() / kFloatsPerVertex;
        batches.push_back(Batch{texture, clip, at, 0});
    }

    // One vertex at a canvas point.
    void Vertex(Vec2 p, Vec2 uv, const Color& c) {
        // The step from canvas units to framebuffer pixels happens here, so callers must not scale
        // positions themselves.
        vertices.insert(vertices.end(), {p.x * scale, p.y * scale, uv.x, uv.y, c.r, c.g, c.b, c.a, kind});
        ++batches.back().count;
    }

    // A canvas rectangle with the texture coordinates of its lower-left and upper-right
    // corners, cut to `limit` (canvas units) with the coordinates following.
    void Quad(const Rect& r, Vec2 uv0, Vec2 uv1, const Color& c, const Rect* limit = nullptr) {
        Vec2 p0 = r.Min(), p1 = r.Max();
        if (limit) {
            const Vec2 q0 = glm::max(p0, limit->Min()), q1 = glm::min(p1, limit->Max());
            if (q0.x >= q1.x || q0.y >= q1.y) return;
            const Vec2 span = glm::max(p1 - p0, Vec2(1e-6f));
            // The cut's corners as fractions of the full rectangle. A bar 100 wide cut to its left
            // 40 has b.x = 0.4, so u stops at 0.4 of its range and the picture is cropped, not
            // squeezed.
            const Vec2 a = (q0 - p0) / span, b = (q1 - p0) / span;
            const Vec2 t0 = uv0 + (uv1 - uv0) * a, t1 = uv0 + (uv1 - uv0) * b;
            p0 = q0, p1 = q1, uv0 = t0, uv1 = t1;
        }
        if (p0.x >= p1.x || p0.y >= p1.y) return;
        const Vec2 corners[4] = {p0, {p1.x, p0.y}, p1, {p0.x, p1.y}};
        const Vec2 uvs[4] = {uv0, {uv1.x, uv0.y}, uv1, {uv0.x, uv1.y}};
        // Two triangles sharing the diagonal from corner 0 to corner 2, written out as six
        // vertices because there is no index buffer.
        for (int k : {0, 1, 2, 0, 2, 3}) Vertex(corners[k], uvs[k], c);
    }

    // ---- Images ----

    void DrawImage(const Image& image, const Rect& r, const Color& color) {
        // An empty name, or a null from the cache, falls back to a plain rectangle in the colour.
        const UiSprite* sprite = image.sprite.empty() ? nullptr : sprites.Get(image.sprite);
        if (sprite) Use(kSprite, sprite->texture);
        else Use(kSolid);
        const float amount = image.FillAmount();
        const int origin = image.fillOrigin;
        // Leaves before the slicing test, so a radial fill stretches the whole sprite even if the
        // image is sliced.
        if (image.fillMethod == FillMethod::Radial360) return Radial(r, amount, origin, color);
        // The filled part, as a cut of the rectangle.
        Rect shown = r;
        if (image.fillMethod == FillMethod::Horizontal) {
            shown.width = r.width * amount;
            // Origin 1 fills from the right: a width of 200 at 0.25 leaves a cut 50 wide that
            // starts at r.x + 150.
            if (origin == 1) shown.x = r.x + r.width - shown.width;
        } else if (image.fillMethod == FillMethod::Vertical) {
            shown.height = r.height * amount;
            if (origin == 1) shown.y = r.y + r.height - shown.height;
        }
        // Sliced gets the full rectangle and the cut separately, so the borders stay where a full
        // bar has them while the fill shrinks.
        if (sprite && image.imageType == ImageType::Sliced && sprite->border != Vec4(0.0f))
            return Sliced(*sprite, r, color, shown);
        // Texture rows run from the top: the rectangle's bottom is v = 1.
        Quad(r, Vec2(0, 1), Vec2(1, 0), color, &shown);
    }

    // Nine pieces: the corners at the sprite's own size (shrunk together only where the
    // rectangle is smaller than the two borders), the edges stretched one way, the middle both.
    void Sliced(const UiSprite& s, const Rect& r, const Color& color, const Rect& shown) {
        float left = s.border.x, bottom = s.border.y, right = s.border.z, top = s.border.w;
        // Borders of 20 and 20 in a width of 30 give 0.75: both corners become 15 wide and the
        // middle column vanishes.
        const float fitX = left + right > r.width ? r.width / (left + right) : 1.0f;
        const float fitY = bottom + top > r.height ? r.height / (bottom + top) : 1.0f;
        const float xs[4] = {r.x, r.x + left * fitX, r.x + r.width - right * fitX, r.x + r.width};
        const float ys[4] = {r.y, r.y + bottom * fitY, r.y + r.height - top * fitY, r.y + r.height};
        // At least 1, so that a sprite reporting no size does not cause a division by zero.
        const float w = float(std::max(s.width, 1)), h = float(std::max(s.height, 1));
        const float us[4] = {0, left / w, 1 - right / w, 1};
        // v falls from 1 at the bottom to 0 at the top, so the bottom border is measured back from
        // 1 and the top one up from 0.
        const float vs[4] = {1, 1 - bottom / h, top / h, 0};
        // Pieces that are empty or lie wholly outside the cut are dropped by Quad.
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i)
                Quad(Rect{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]}, Vec2(us[i], vs[j]),
                     Vec2(us[i + 1], vs[j + 1]), color, &shown);
    }

    // A fan from the centre sweeping `amount` of a full turn clockwise from the origin side
    // (0 bottom, 1 right, 2 top, 3 left), with a point at every corner it passes so the
    // sweep follows the rectangle's edges.
    void Radial(const Rect& r, float amount, int origin, const Color& color) {
        if (amount <= 0) return;
        static constexpr float kStart[4] = {-90.0f, 0.0f, 90.0f, 180.0f};
        const float start = kStart[std::clamp(origin, 0, 3)];
        const float end = start - 360.0f * amount;
        std::vector<float> angles{start};
        // Adds the multiples of 45 degrees strictly between start and end; the test against start
        // avoids doubling the first point. From the bottom (-90) with amount 0.3 the end is -198,
        // and the angles are -90, -135, -180, -198. Without the point at -135 the edge would cut
        // straight across the corner.
        for (float a = std::floor(start / 45.0f) * 45.0f; a > end; a -= 45.0f)
            if (a < start) angles.push_back(a);
        angles.push_back(end);
        auto at = [&](Vec2 square) { return Vec2(0.5f) + square * 0.5f; }; // fractions of the rectangle
        auto point = [&](Vec2 f) { return r.Min() + f * r.Size(); };
        auto uv = [](Vec2 f) { return Vec2(f.x, 1 - f.y); };
        const Vec2 centre(0.5f);
        // Separate triangles instead of a GL fan, so the sweep can share a batch with quads.
        for (std::size_t i = 0; i + 1 < angles.size(); ++i) {
            const Vec2 a = at(OnSquare(angles[i])), b = at(OnSquare(angles[i + 1]));
            Vertex(point(centre), uv(centre), color);
            Vertex(point(a), uv(a), color);
            Vertex(point(b), uv(b), color);
        }
    }

    // ---- Text ----

    bool FontReady() { return EnsureGameFont(); }

    // Glyphs are rastered at their size on screen: fontSize 20 at scale 1.5 asks for 30 pixels,
    // before clamping.
    int PixelSize(const Text& t) const {
        return std::clamp(int(std::lround(float(t.fontSize) * scale)), Font::kMinPixelSize, Font::kMaxPixelSize);
    }

    // Sizes in the returned block are in units of the font size, and the caller multiplies them
    // back. The reference stays valid while other texts are added, because an unordered_map does
    // not move its elements.
    const LaidOut& Lay(const Text& t, const std::string& text, const Rect& r, bool editing) {
        Font& font = Font::Shared();
        const int px = PixelSize(t);
        const float size = float(std::max(t.fontSize, 1));
        // The same units as the block: 200 by 50 at font size 20 is 10 by 2.5.
        const Vec2 box = r.Size() / size;
        const std::string key = Cat(px, '|', box.x, '|', box.y, '|', int(t.wrap), int(t.overflow), int(editing), '|',
                                    int(t.alignment), '|', t.lineSpacing, '|', text);
        LaidOut& l = texts[&t];
        // An equal key is not enough: a block the font no longer reports as current is laid out
        // again.
        if (l.key != key || !font.IsCurrent(l.block)) {
            l.key = key;
            // Wrapping without an ellipsis is limited by width alone, hence the height of 1e9.
            if (t.overflow == TextOverflow::Ellipsis || t.wrap)
                l.shown = FitText(font, text,
                                  {.pixelSize = px, .lineSpacing = t.lineSpacing,
                                   .box = Vec2(box.x, t.overflow == TextOverflow::Ellipsis ? box.y : 1e9f),
                                   .wrap = t.wrap, .keepEnd = editing});
            else l.shown = text;
            l.block = font.Layout(l.shown, px, t.lineSpacing, HorizontalFraction(t.alignment));
        }
        // Recorded for cached blocks too, since a later text in the same pass can still rearrange
        // the atlas under them.
        layoutsUsed.push_back(l.block.atlasLayout);
        return l;
    }

    void DrawText(const Text& t, const Rect& r, const Color& color) {
        const InputField* field = InputField::Focused();
        const bool editing = field && field->textComponent.Get() == &t;
        const std::string& composition = editing ? Input::Composition() : std::string();
        // The composition is joined on for display only; the field's own text stays unchanged.
        const std::string text = editing ? field->text + composition : t.text;
        // An empty field being edited carries on, so that its caret is drawn.
        if ((text.empty() && !editing) || !FontReady()) return;
        const LaidOut& l = Lay(t, text, r, editing);
        const float size = float(std::max(t.fontSize, 1));
        const Vec2 extent = l.block.size * size;
        const float fx = HorizontalFraction(t.alignment), fy = VerticalFraction(t.alignment);
        // The fractions share out the spare room: 200 wide with a text of 120 and fx = 0.5 leaves
        // 40 on the left. y grows upwards, so the top edge is r.y + r.height.
        const Vec2 topLeft(r.x + fx * (r.width - extent.x), r.y + r.height - fy * (r.height - extent.y));
        if (editing && field->HasSelection()) {
            // Added before the glyphs, because later triangles cover earlier ones.
            Use(kSolid);
            Quad(Rect{topLeft.x, topLeft.y - extent.y, extent.x, extent.y}, Vec2(0), Vec2(0), kSelection);
        }
        // No texture is named, since glyphs read the atlas on unit 1 and leave the batch's sprite
        // alone.
        Use(kGlyphs);
        for (const GlyphQuad& q : l.block.quads)
            Quad(Rect{topLeft.x + q.min.x * size, topLeft.y + q.min.y * size, (q.max.x - q.min.x) * size,
                      (q.max.y - q.min.y) * size},
                 q.uvMin, q.uvMax, color);
        if (editing) DrawEditing(t, *field, composition, l, topLeft, size, color);
    }

    // The caret, and a line under the composition, on a one-line field. A field too narrow
    // for its text shows the end of it (see Lay), where the composition and the caret are.
    void DrawEditing(const Text& t, const InputField& field, const std::string& composition, const LaidOut& l,
                     Vec2 topLeft, float size, const Color& color) {
        Font& font = Font::Shared();
        const int px = PixelSize(t);
        auto width = [&](std::string_view s) { return font.Layout(s, px, 1, 0).size.x * size; };
        const float lineHeight = size;
        const float baseline = topLeft.y - lineHeight * 0.95f;
        // Where the line's text ends, and how far before that the composition and the caret sit.
        const float end = topLeft.x + l.block.size.x * size;
        // With no composition both stay 0, which puts the caret at the end of the text.
        float composedWidth = 0, caretBack = 0;
        if (!composition.empty()) {
            composedWidth = width(composition);
            std::string after;
            const std::vector<std::string_view> chars = utf8::Split(composition);
            // The cursor counts characters, not bytes, hence the split. With five characters and
            // the cursor at 2, the last three are measured and the caret moves back by their
            // width; a negative cursor counts as 0.
            for (int i = std::max(0, Input::CompositionCursor()); i < int(chars.size()); ++i) after += chars[i];
            caretBack = width(after);
        }
        Use(kSolid);
        if (composedWidth > 0) {
            // 1 / scale is one framebuffer pixel in canvas units, so the line does not thin away
            // on small text.
            const float thickness = std::max(lineHeight * 0.05f, 1.0f / scale);
            // A composition wider than the visible text is underlined only from where that text
            // starts.
            const float from = std::max(topLeft.x, end - composedWidth);
            Quad(Rect{from, baseline - thickness, end - from, thickness}, Vec2(0), Vec2(0), color);
        }
        // Half a second on, half off, on game time: the same frame always looks the same.
        if (std::fmod(time, 1.0f) >= 0.5f) return;
        const float caretWidth = std::max(lineHeight * 0.07f, 1.5f / scale);
        Quad(Rect{std::max(topLeft.x, end - caretBack), topLeft.y - lineHeight, caretWidth, lineHeight}, Vec2(0),
             Vec2(0), color);
    }

    // ---- The tree ----

    void Walk(GameObject& o, bool isCanvas) {
        // Skips the whole subtree, not just this object.
        if (!o.ActiveInHierarchy() || o.IsDestroyPending()) return;
        // Gather has already set the scale for the root canvas. A canvas further down replaces it
        // for itself and its subtree, until the end of this call.
        const Canvas* nested = isCanvas ? nullptr : Running<Canvas>(o);
        const float outerScale = scale;
        if (nested) scale = nested->ScaleFactor();
        const RectTransform* rect = o.GetComponent<RectTransform>();
        if (rect) {
            const Rect r = rect->CanvasRect();
            for (const auto& c : o.Components()) {
                auto* g = dynamic_cast<Graphic*>(c.get());
                if (!g || !g->IsActiveAndEnabled() || g->IsDestroyPending()) continue;
                const Color color = ButtonLook(o, g->color);
                // Only the graphic is skipped; the object's children are still walked.
                if (color.a <= 0) continue;
                if (auto* image = dynamic_cast<Image*>(g)) DrawImage(*image, r, color);
                else if (auto* text = dynamic_cast<Text*>(g)) DrawText(*text, r, color);
            }
        }
        // Taken after the object's own graphics are drawn, so a mask clips its children but not
        // itself.
        const std::optional<Rect> outerClip = clip;
        // Converted to pixels at once, so that clips from canvases with different scales can be
        // intersected.
        auto clipTo = [&](const Rect& r) { clip = Intersect(clip, Rect{r.x * scale, r.y * scale, r.width * scale, r.height * scale}); };
        if (rect && Running<RectMask>(o)) clipTo(rect->CanvasRect());
        // The viewport's rectangle limits every child of the scroll view's object, whichever
        // branch it is in.
        if (const ScrollRect* scroll = Running<ScrollRect>(o))
            if (const RectTransform* view = scroll->ViewRect()) clipTo(view->CanvasRect());
        Transform& t = o.transform();
        for (std::size_t i = 0; i < t.ChildCount(); ++i) Walk(t.GetChild(i)->gameObject(), false);
        // Put back so that the siblings walked next do not inherit this subtree's clip and scale.
        clip = outerClip;
        scale = outerScale;
    }

    // Starts from nothing each time, which is what lets Draw run it twice in a frame.
    void Gather(const std::vector<Canvas*>& canvases) {
        vertices.clear();
        batches.clear();
        layoutsUsed.clear();
        for (Canvas* c : canvases) {
            scale = c->ScaleFactor();
            clip.reset();
            Walk(c->gameObject(), true);
        }
    }
};

UiDrawer::UiDrawer() : _impl(std::make_unique<Impl>()) {}
UiDrawer::~UiDrawer() = default;

void UiDrawer::Draw(Scene& scene, float time, int& draws, std::int64_t& triangles) {
    Impl& g = *_impl;
    std::vector<Canvas*> canvases;
    for (Canvas* c : scene.FindObjectsOfType<Canvas>())
        if (!c->transform().Parent() && c->IsActiveAndEnabled()) canvases.push_back(c); // under an object: a world label
    // Stable, so canvases with equal sortOrder keep the order the scene listed them in.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
    g.time = time;
    // Should the atlas have been rearranged while the labels were laid out, once more, so
    // every label addresses the same arrangement.
    Font& font = Font::Shared();
    // If texts used arrangements 7, 7, 8 and the font is now at 8, the first two hold old
    // coordinates and a second pass follows. Two passes are the limit, so the loop ends even if
    // the atlas changes again.
    for (int pass = 0; pass < 2; ++pass) {
        g.Gather(canvases);
        if (g.layoutsUsed.empty()) break;
        // The empty text is laid out only to learn the current arrangement.
        const std::uint64_t now = font.Layout("", 16, 1, 0).atlasLayout;
        if (std::all_of(g.layoutsUsed.begin(), g.layoutsUsed.end(), [&](std::uint64_t l) { return l == now; })) break;
    }
    // Forget labels that are gone (their objects may be reused by others).
    if (g.texts.size() > 4 * (g.layoutsUsed.size() + 64)) g.texts.clear();
    if (g.vertices.empty()) return;

    if (!g.layoutsUsed.empty()) {
        if (!g.atlas) glGenTextures(1, &g.atlas);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, g.atlas);
        // The pixels are uploaded only when the font's generation has changed, not on each frame.
        if (font.Generation() != g.atlasGeneration) {
            g.atlasGeneration = font.Generation();
            // Rows are one byte per pixel; the default alignment of 4 would misread any width that
            // is not a multiple of 4.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.AtlasWidth(), font.AtlasHeight(), 0, GL_RED,
                         GL_UNSIGNED_BYTE, font.Pixels().data());
            // The default minifying filter needs mipmaps, and without them the texture would be
            // incomplete.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
    }
    // The batch loop binds its sprites on unit 0.
    glActiveTexture(GL_TEXTURE0);

    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, Screen::Width(), Screen::Height());
    // Order alone decides what covers what, so depth is neither tested nor written.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that it adds up as coverage: 0.5 over an opaque pixel gives 0.5
    // + 1 * 0.5 = 1, where the colour factors would give 0.75.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    g.program.Use();
    glUniform2f(g.program.Uniform("uScreen"), float(Screen::Width()), float(Screen::Height()));
    glUniform1i(g.program.Uniform("uSprite"), 0);
    glUniform1i(g.program.Uniform("uAtlas"), 1);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(g.vertices.size() * sizeof(float)), g.vertices.data(), GL_STREAM_DRAW);
    for (const Batch& b : g.batches) {
        // Use can open a batch that receives nothing, for example when its quads are cut away
        // entirely.
        if (b.count == 0) continue;
        if (b.clip) {
            // Rounded outwards, so partly covered pixels are kept: 10.4 to 20.2 becomes 10 to 21.
            const int x0 = int(std::floor(b.clip->x)), y0 = int(std::floor(b.clip->y));
            const int x1 = int(std::ceil(b.clip->x + b.clip->width)), y1 = int(std::ceil(b.clip->y + b.clip->height));
            glEnable(GL_SCISSOR_TEST);
            glScissor(x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0));
        } else {
            glDisable(GL_SCISSOR_TEST);
        }
        glBindTexture(GL_TEXTURE_2D, b.texture);
        glDrawArrays(GL_TRIANGLES, GLint(b.first), GLsizei(b.count));
        // Added to the caller's totals, which are not reset here.
        ++draws;
        triangles += std::int64_t(b.count / 3);
    }
    // Sets fixed values instead of restoring what was there before: blending and scissor off,
    // depth and culling on.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    glBindVertexArray(0);
}

} // namespace engine
