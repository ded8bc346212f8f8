#pragma once
// Text as glyph quads over one atlas texture. A font file (TrueType/OpenType) is loaded
// once; glyphs are rasterised into the atlas the first time a text needs them, at the pixel
// size it asks for, so any script the font holds (CJK included) costs only the glyphs used.
// Drawing is the renderer's job: it uploads Pixels() again whenever Generation() changes
// and draws each quad of a laid-out block with the atlas as an alpha mask.
//
//   engine::Font& font = engine::Font::Shared();
//   font.Load(assets + "/fonts/ui.ttf");          // false, with an error logged, if unusable
//   engine::TextBlock block = font.Layout("小明\nwins", 48, 1.0f, 0.5f);
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/MathTypes.h"

namespace engine {

// One glyph of a laid-out block. Positions are in line heights (1 = one line at the
// block's pixel size), x right and y up, with the block's top-left corner at (0, 0): the
// first line's glyphs lie between y = 0 and y = -1. UVs address the atlas, v down.
struct GlyphQuad {
    Vec2 min, max;     // bottom-left and top-right corners
    Vec2 uvMin, uvMax; // atlas coordinates of min and max
};

struct TextBlock {
    std::vector<GlyphQuad> quads;
    Vec2 size{0, 0}; // width and height of the block in line heights
    std::uint64_t atlasLayout = 0; // the atlas arrangement its UVs address (Font::IsCurrent)
};

class Font {
public:
    Font();
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    // The font the game draws all its text with.
    static Font& Shared();

    // Replaces the loaded font; the atlas starts empty. False, with one error naming the
    // file and the problem, when the file is missing or not a font; the previous font stays.
    bool Load(const std::string& path);
    bool IsLoaded() const;

    // Pixel sizes outside this range are clamped to it, so no text asks for a huge raster.
    static constexpr int kMinPixelSize = 4;
    static constexpr int kMaxPixelSize = 256;

    // Lays out UTF-8 text, one line per '\n', glyphs rasterised at pixelSize. lineSpacing
    // scales the distance between lines; align places each line in the block: 0 left,
    // 0.5 centred, 1 right. Bytes that are not UTF-8 and code points the font lacks are
    // drawn as the font's missing-glyph box; nothing is skipped silently. An empty block
    // when no font is loaded.
    TextBlock Layout(std::string_view utf8, int pixelSize, float lineSpacing, float align);

    // The atlas: one byte of coverage per pixel, row by row from the top.
    const std::vector<std::uint8_t>& Pixels() const;
    int AtlasWidth() const;
    int AtlasHeight() const;
    // Changes whenever Pixels() changes (a glyph added, the atlas grown or cleared).
    std::uint64_t Generation() const;
    // Whether the block's UVs still address the atlas. The atlas starts at 256 x 256 and
    // doubles up to 2048 x 2048 as glyphs arrive; once that is full it is cleared and refilled.
    // After a growth or a clear (or a new font), blocks laid out earlier must be laid out
    // again; adding glyphs alone leaves them valid.
    bool IsCurrent(const TextBlock& block) const;

private:
    struct Impl;
    Impl* _impl;
};

} // namespace engine
