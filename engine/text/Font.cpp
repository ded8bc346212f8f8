#include "engine/text/Font.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "engine/base/Log.h"
#include "engine/base/Text.h"
#include "engine/base/Utf8.h"
#include "engine/text/FontFile.h"

// The rasteriser is compiled here with every function static, so it cannot clash with a
// copy another library links. Its asserts are off: FontFile has checked what it reads, and
// where it meets something it does not handle it gives up on that glyph by itself.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_assert(x) ((void)0)
#include <stb/stb_truetype.h>

namespace engine {
namespace {

// The atlas starts small and doubles, width and height by turns, up to its largest size;
// once that is full it is cleared and refilled with the glyphs asked for from then on.
constexpr int kFirstAtlasSide = 256;
constexpr int kLargestAtlasSide = 2048;
constexpr int kGlyphPadding = 1; // empty pixels around each glyph so neighbours never bleed
// Longer texts are cut: a label or a screen's text is far shorter, and a runaway string
// must not turn into millions of quads.
constexpr std::size_t kMaxCodePoints = 4096;

// What stbtt_InitFont does for a font with CFF outlines, but with the CFF table read within
// its real length (the rasteriser's own set-up reads it as if it were 512 MB long).
bool InitCffFont(stbtt_fontinfo& info, unsigned char* data, std::size_t cffOffset, std::size_t cffLength) {
    info = stbtt_fontinfo{};
    info.data = data;
    info.fontstart = 0;
    info.head = int(stbtt__find_table(data, 0, "head"));
    info.hhea = int(stbtt__find_table(data, 0, "hhea"));
    info.hmtx = int(stbtt__find_table(data, 0, "hmtx"));
    info.kern = int(stbtt__find_table(data, 0, "kern"));
    info.numGlyphs = ttUSHORT(data + stbtt__find_table(data, 0, "maxp") + 4);
    info.svg = -1;
    info.indexToLocFormat = ttUSHORT(data + info.head + 50);

    stbtt_uint32 charstrings = 0, charstringType = 2, fdArray = 0, fdSelect = 0;
    info.cff = stbtt__new_buf(data + cffOffset, cffLength);
    info.fontdicts = stbtt__new_buf(nullptr, 0);
    info.fdselect = stbtt__new_buf(nullptr, 0);
    stbtt__buf b = info.cff;
    stbtt__buf_skip(&b, 2);
    stbtt__buf_seek(&b, stbtt__buf_get8(&b));
    stbtt__cff_get_index(&b); // names
    stbtt__buf topDictIndex = stbtt__cff_get_index(&b);
    stbtt__buf topDict = stbtt__cff_index_get(topDictIndex, 0);
    stbtt__cff_get_index(&b); // strings
    info.gsubrs = stbtt__cff_get_index(&b);
    stbtt__dict_get_ints(&topDict, 17, 1, &charstrings);
    stbtt__dict_get_ints(&topDict, 0x100 | 6, 1, &charstringType);
    stbtt__dict_get_ints(&topDict, 0x100 | 36, 1, &fdArray);
    stbtt__dict_get_ints(&topDict, 0x100 | 37, 1, &fdSelect);
    info.subrs = stbtt__get_subrs(b, topDict);
    if (charstringType != 2 || charstrings == 0) return false;
    if (fdArray) {
        if (!fdSelect) return false;
        stbtt__buf_seek(&b, int(fdArray));
        info.fontdicts = stbtt__cff_get_index(&b);
        info.fdselect = stbtt__buf_range(&b, int(fdSelect), b.size - int(fdSelect));
    }
    stbtt__buf_seek(&b, int(charstrings));
    info.charstrings = stbtt__cff_get_index(&b);

    // The character map, chosen as stbtt_InitFont chooses it.
    const stbtt_uint32 cmap = stbtt__find_table(data, 0, "cmap");
    const int encodings = ttUSHORT(data + cmap + 2);
    for (int i = 0; i < encodings; ++i) {
        const stbtt_uint32 record = cmap + 4 + 8 * stbtt_uint32(i);
        const int platform = ttUSHORT(data + record), encoding = ttUSHORT(data + record + 2);
        if (platform == STBTT_PLATFORM_ID_UNICODE ||
            (platform == STBTT_PLATFORM_ID_MICROSOFT &&
             (encoding == STBTT_MS_EID_UNICODE_BMP || encoding == STBTT_MS_EID_UNICODE_FULL)))
            info.index_map = int(cmap + ttULONG(data + record + 4));
    }
    return info.index_map != 0;
}

} // namespace

struct Font::Impl {
    struct Glyph {
        int x = 0, y = 0, w = 0, h = 0; // place in the atlas; w == 0: nothing to draw
        int left = 0, top = 0;          // bitmap corner from the pen, in pixels, y down
        float advance = 0;              // pixels
    };
    struct Shelf {
        int y, height, used;
    };

    FontFile file;
    stbtt_fontinfo info{};
    bool loaded = false;
    float ascent = 0, descent = 0, lineGap = 0; // font units

    std::vector<std::uint8_t> pixels;
    int width = 0, height = 0;
    std::vector<Shelf> shelves;
    std::unordered_map<std::uint32_t, Glyph> glyphs; // by glyph index and pixel size
    std::uint64_t generation = 0;
    std::uint64_t layout = 0; // bumped when the atlas grows or is cleared
    Glyph blank;              // a glyph with no room left in the atlas
    bool clearedThisLayout = false;
    bool warnedFull = false, warnedLong = false;
    std::string path;

    void ResetAtlas(int w, int h) {
        width = w;
        height = h;
        pixels.assign(std::size_t(w) * std::size_t(h), 0);
        shelves.clear();
        glyphs.clear();
        ++generation;
        ++layout;
    }

    void Grow() {
        const int newWidth = width <= height ? width * 2 : width;
        const int newHeight = width <= height ? height : height * 2;
        std::vector<std::uint8_t> grown(std::size_t(newWidth) * std::size_t(newHeight), 0);
        for (int row = 0; row < height; ++row)
            std::copy_n(&pixels[std::size_t(row) * width], width, &grown[std::size_t(row) * newWidth]);
        pixels = std::move(grown);
        width = newWidth;
        height = newHeight;
        ++generation;
        ++layout;
    }

    // A free w x h place in the atlas, growing or clearing it when needed; false when even
    // an emptied atlas has no room left during this layout.
    bool Reserve(int w, int h, int& x, int& y) {
        for (;;) {
            Shelf* best = nullptr;
            for (Shelf& s : shelves)
                if (s.height >= h && s.used + w <= width && (!best || s.height < best->height)) best = &s;
            if (best && best->height <= h + h / 4 + 2) {
                x = best->used;
                y = best->y;
                best->used += w;
                return true;
            }
            const int bottom = shelves.empty() ? 0 : shelves.back().y + shelves.back().height;
            if (bottom + h <= height && w <= width) {
                shelves.push_back({bottom, h, w});
                x = 0;
                y = bottom;
                return true;
            }
            if (best) { // a taller shelf wastes space, but it beats growing
                x = best->used;
                y = best->y;
                best->used += w;
                return true;
            }
            if (width < kLargestAtlasSide || height < kLargestAtlasSide) {
                Grow();
            } else if (!clearedThisLayout) {
                ResetAtlas(width, height);
                clearedThisLayout = true;
            } else {
                return false;
            }
        }
    }

    // The glyph's bitmap, rasterised on first use. A glyph the file cannot draw safely, or
    // whose box is far larger than the text, is drawn as the missing glyph.
    const Glyph* Find(int index, int pixelSize, float scale) {
        const std::uint32_t key = (std::uint32_t(index) << 9) | std::uint32_t(pixelSize);
        if (auto it = glyphs.find(key); it != glyphs.end()) return &it->second;
        if (!file.GlyphIsSound(index)) return index == 0 ? nullptr : Find(0, pixelSize, scale);
        int advance = 0, bearing = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphHMetrics(&info, index, &advance, &bearing);
        stbtt_GetGlyphBitmapBox(&info, index, scale, scale, &x0, &y0, &x1, &y1);
        Glyph glyph;
        glyph.advance = float(advance) * scale;
        const int w = x1 - x0, h = y1 - y0, limit = 4 * pixelSize + 16;
        if (w > limit || h > limit || w < 0 || h < 0 || std::abs(glyph.advance) > float(limit))
            return index == 0 ? nullptr : Find(0, pixelSize, scale);
        if (w > 0 && h > 0) {
            int x = 0, y = 0;
            if (!Reserve(w + kGlyphPadding, h + kGlyphPadding, x, y)) {
                if (!warnedFull) {
                    Log::Warning(Cat("Font \"", path, "\": one text needs more glyphs than the atlas holds; some are left blank"));
                    warnedFull = true;
                }
                blank = glyph;
                return &blank;
            }
            stbtt_MakeGlyphBitmap(&info, &pixels[std::size_t(y) * width + x], w, h, width, scale, scale, index);
            glyph.x = x, glyph.y = y, glyph.w = w, glyph.h = h;
            glyph.left = x0, glyph.top = y0;
            ++generation;
        }
        return &(glyphs[key] = glyph);
    }

    int GlyphIndex(std::optional<char32_t> cp) const {
        if (!cp) return 0;
        const int index = stbtt_FindGlyphIndex(&info, int(*cp));
        return index < file.GlyphCount() ? index : 0;
    }

    // One pass of Layout; false when the atlas was cleared under it (the quads laid so far
    // point at glyphs that are gone, so the caller lays the text out again).
    bool LayOut(std::string_view text, int pixelSize, float lineSpacing, float align, TextBlock& block) {
        block = {};
        const float scale = stbtt_ScaleForPixelHeight(&info, float(pixelSize));
        const float px = float(pixelSize);
        const float lineStep = lineSpacing * (ascent - descent + lineGap) / (ascent - descent);
        const float baseline = ascent / (ascent - descent);
        const bool clearedBefore = clearedThisLayout;

        struct Line {
            std::size_t firstQuad;
            float width;
        };
        std::vector<Line> lines{{0, 0}};
        float pen = 0;
        int previous = -1;
        std::size_t count = 0;
        for (std::size_t pos = 0; pos < text.size() && count < kMaxCodePoints; ++count) {
            const std::optional<char32_t> cp = utf8::Next(text, pos);
            if (cp && *cp == '\n') {
                lines.back().width = pen;
                lines.push_back({block.quads.size(), 0});
                pen = 0;
                previous = -1;
                continue;
            }
            if (cp && *cp == '\r') continue; // the first half of a "\r\n" line break
            const int index = GlyphIndex(cp);
            if (previous >= 0 && file.HasSoundKerning())
                pen += float(stbtt_GetGlyphKernAdvance(&info, previous, index)) * scale;
            previous = index;
            const Glyph* glyph = Find(index, pixelSize, scale);
            if (clearedThisLayout != clearedBefore) return false;
            if (!glyph) continue;
            if (glyph->w > 0) {
                const float y = -float(lines.size() - 1) * lineStep - baseline;
                GlyphQuad q;
                q.min = {(pen + float(glyph->left)) / px, y - float(glyph->top + glyph->h) / px};
                q.max = {(pen + float(glyph->left + glyph->w)) / px, y - float(glyph->top) / px};
                q.uvMin = {float(glyph->x), float(glyph->y + glyph->h)};
                q.uvMax = {float(glyph->x + glyph->w), float(glyph->y)};
                block.quads.push_back(q);
            }
            pen += glyph->advance;
        }
        lines.back().width = pen;
        if (count >= kMaxCodePoints && !warnedLong) {
            Log::Warning(Cat("Font \"", path, "\": a text longer than ", kMaxCodePoints, " characters was cut"));
            warnedLong = true;
        }

        for (const Line& line : lines) block.size.x = std::max(block.size.x, line.width / px);
        block.size.y = 1 + float(lines.size() - 1) * lineStep;
        for (std::size_t l = 0; l < lines.size(); ++l) {
            const std::size_t end = l + 1 < lines.size() ? lines[l + 1].firstQuad : block.quads.size();
            const float shift = align * (block.size.x - lines[l].width / px);
            for (std::size_t i = lines[l].firstQuad; i < end; ++i) {
                block.quads[i].min.x += shift;
                block.quads[i].max.x += shift;
            }
        }
        return true;
    }
};

Font::Font() : _impl(new Impl) {}

Font::~Font() { delete _impl; }

Font& Font::Shared() {
    static Font font;
    return font;
}

bool Font::Load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Error(Cat("Cannot load font \"", path, "\": the file cannot be opened"));
        return false;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    FontFile file;
    const std::string problem = file.Open(std::move(bytes));
    stbtt_fontinfo info{};
    auto* data = const_cast<unsigned char*>(file.Bytes().data()); // read, never written
    const bool ready = problem.empty() && (file.IsCff() ? InitCffFont(info, data, file.CffOffset(), file.CffLength())
                                                        : stbtt_InitFont(&info, data, 0) != 0);
    if (!ready) {
        Log::Error(Cat("Cannot load font \"", path, "\": ", problem.empty() ? "its outlines cannot be read" : problem));
        return false;
    }

    Impl& impl = *_impl;
    impl.file = std::move(file); // the vector's buffer moves with it, so info.data stays valid
    impl.info = info;
    impl.info.gpos = 0; // the pair adjustments of 'GPOS' are read without bounds: not used
    if (!impl.file.HasSoundKerning()) impl.info.kern = 0;
    int ascent = 0, descent = 0, lineGap = 0;
    stbtt_GetFontVMetrics(&impl.info, &ascent, &descent, &lineGap);
    impl.ascent = float(ascent);
    impl.descent = float(descent);
    impl.lineGap = float(std::max(lineGap, 0));
    impl.path = path;
    impl.loaded = true;
    impl.warnedFull = impl.warnedLong = false;
    impl.ResetAtlas(kFirstAtlasSide, kFirstAtlasSide);
    return true;
}

bool Font::IsLoaded() const { return _impl->loaded; }

TextBlock Font::Layout(std::string_view utf8, int pixelSize, float lineSpacing, float align) {
    Impl& impl = *_impl;
    if (!impl.loaded) return {};
    pixelSize = std::clamp(pixelSize, kMinPixelSize, kMaxPixelSize);
    if (!std::isfinite(lineSpacing)) lineSpacing = 1;
    if (!std::isfinite(align)) align = 0;
    TextBlock block;
    impl.clearedThisLayout = false;
    while (!impl.LayOut(utf8, pixelSize, lineSpacing, align, block)) {
    }
    impl.clearedThisLayout = false;
    // Atlas pixels to atlas coordinates, now that the atlas has its size for this block.
    const Vec2 toUv(1.0f / float(impl.width), 1.0f / float(impl.height));
    for (GlyphQuad& q : block.quads) {
        q.uvMin *= toUv;
        q.uvMax *= toUv;
    }
    block.atlasLayout = impl.layout;
    return block;
}

const std::vector<std::uint8_t>& Font::Pixels() const { return _impl->pixels; }

int Font::AtlasWidth() const { return _impl->width; }

int Font::AtlasHeight() const { return _impl->height; }

std::uint64_t Font::Generation() const { return _impl->generation; }

bool Font::IsCurrent(const TextBlock& block) const { return _impl->loaded && block.atlasLayout == _impl->layout; }

} // namespace engine
