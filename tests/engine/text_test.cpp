#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "engine/text/Font.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

using engine::Font;
using engine::GlyphQuad;
using engine::TextBlock;

namespace {

// The game's font (TrueType outlines) and a few glyphs of the same face with CFF outlines.
const std::string kGameFont = std::string(PAVERUN_SOURCE_ASSETS) + "/fonts/ui.ttf";
const std::string kCffFont = std::string(PAVERUN_TEST_FONTS) + "/cff-sample.otf";

std::vector<char> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::string& path, const std::vector<char>& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

// Sum of atlas coverage under a quad's UVs.
long Coverage(const Font& font, const GlyphQuad& q) {
    const int x0 = int(q.uvMin.x * font.AtlasWidth()), x1 = int(q.uvMax.x * font.AtlasWidth());
    const int y0 = int(q.uvMax.y * font.AtlasHeight()), y1 = int(q.uvMin.y * font.AtlasHeight());
    long sum = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) sum += font.Pixels()[std::size_t(y) * font.AtlasWidth() + x];
    return sum;
}

// The atlas pixels under a quad, to compare one glyph's picture with another's.
std::vector<std::uint8_t> Picture(const Font& font, const GlyphQuad& q) {
    const int x0 = int(q.uvMin.x * font.AtlasWidth()), x1 = int(q.uvMax.x * font.AtlasWidth());
    const int y0 = int(q.uvMax.y * font.AtlasHeight()), y1 = int(q.uvMin.y * font.AtlasHeight());
    std::vector<std::uint8_t> out;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) out.push_back(font.Pixels()[std::size_t(y) * font.AtlasWidth() + x]);
    return out;
}

class TextTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(font.Load(kGameFont)); }
    Font font;
};

} // namespace

TEST_F(TextTest, LinesAreAlignedInsideTheirBlock) {
    // Left, centred and right: the short second line's first glyph moves by the width
    // difference times the alignment; the first line (the widest) never moves.
    const TextBlock left = font.Layout("WWWW\nii", 32, 1.0f, 0.0f);
    const TextBlock centre = font.Layout("WWWW\nii", 32, 1.0f, 0.5f);
    const TextBlock right = font.Layout("WWWW\nii", 32, 1.0f, 1.0f);
    ASSERT_EQ(left.quads.size(), 6u);
    ASSERT_EQ(centre.quads.size(), 6u);
    ASSERT_EQ(right.quads.size(), 6u);

    EXPECT_GT(left.size.x, 2.0f); // four W are wider than two line heights
    EXPECT_FLOAT_EQ(left.size.x, right.size.x);
    // Two lines, spaced by the font's line distance (no gap in this font): 2 line heights.
    EXPECT_NEAR(left.size.y, 2.0f, 1e-4f);
    const float secondWidth = right.quads[5].max.x - left.quads[4].min.x; // ink of "ii", roughly
    EXPECT_LT(secondWidth, left.size.x);
    const float shift = right.quads[4].min.x - left.quads[4].min.x;
    EXPECT_GT(shift, 0.5f);
    EXPECT_NEAR(centre.quads[4].min.x - left.quads[4].min.x, shift / 2, 1e-4f);
    EXPECT_FLOAT_EQ(right.quads[0].min.x, left.quads[0].min.x);
    EXPECT_FLOAT_EQ(right.quads[5].max.x, left.quads[5].max.x + shift);

    // The first line lies between y = 0 and -1, the second one line lower; "W" reaches
    // the cap height, well above the middle of its line.
    for (int i = 0; i < 4; ++i) {
        EXPECT_LE(left.quads[i].max.y, 0.0f);
        EXPECT_GE(left.quads[i].min.y, -1.0f);
        EXPECT_GT(left.quads[i].max.y, -0.4f);
    }
    for (int i = 4; i < 6; ++i) {
        EXPECT_LE(left.quads[i].max.y, -1.0f);
        EXPECT_GE(left.quads[i].min.y, -2.0f);
    }
    // Line spacing stretches the distance between lines, not the lines.
    const TextBlock spaced = font.Layout("WWWW\nii", 32, 1.5f, 0.0f);
    EXPECT_NEAR(spaced.size.y, 2.5f, 1e-4f);
    EXPECT_NEAR(spaced.quads[4].min.y - left.quads[4].min.y, -0.5f, 1e-4f);
    // The pixel size changes the raster, not the layout in line heights.
    const TextBlock big = font.Layout("WWWW\nii", 64, 1.0f, 0.0f);
    EXPECT_NEAR(big.size.x, left.size.x, 0.05f);
}

TEST_F(TextTest, LatinAndCjkGlyphsAreDrawnIntoTheAtlas) {
    Font cff;
    ASSERT_TRUE(cff.Load(kCffFont));
    for (Font* f : {&font, &cff}) {
        const TextBlock block = f->Layout("Ab小明砖", 40, 1.0f, 0.0f);
        ASSERT_EQ(block.quads.size(), 5u);
        for (const GlyphQuad& q : block.quads) {
            EXPECT_GT(Coverage(*f, q), 40 * 255) << "quad at x " << q.min.x;
            EXPECT_LT(q.uvMax.y, q.uvMin.y); // v runs down the atlas, the quad's y up
            EXPECT_GT(q.max.x, q.min.x);
        }
        // A CJK character is about one em wide; successive glyphs advance to the right.
        EXPECT_GT(block.quads[3].min.x, block.quads[2].min.x + 0.4f);
        // Different characters are different pictures.
        EXPECT_NE(Picture(*f, block.quads[2]), Picture(*f, block.quads[3]));
    }
    // A space advances but draws nothing.
    const TextBlock spaced = font.Layout("A A", 40, 1.0f, 0.0f);
    ASSERT_EQ(spaced.quads.size(), 2u);
    EXPECT_GT(spaced.size.x, font.Layout("AA", 40, 1.0f, 0.0f).size.x);
}

TEST_F(TextTest, BadBytesAndMissingCharactersDrawTheMissingGlyphBox) {
    // U+0E01 (Thai) is not in the game's font; 0xFF and a cut-off sequence are no UTF-8.
    const TextBlock box = font.Layout("\xE0\xB8\x81", 40, 1.0f, 0.0f);
    ASSERT_EQ(box.quads.size(), 1u);
    const std::vector<std::uint8_t> missing = Picture(font, box.quads[0]);
    EXPECT_GT(Coverage(font, box.quads[0]), 0);
    for (const char* text : {"\xFF", "\xE5\xB0", "\xC0\xAF", "\xED\xA0\x80"}) {
        const TextBlock bad = font.Layout(text, 40, 1.0f, 0.0f);
        ASSERT_FALSE(bad.quads.empty()) << "bytes of " << text;
        EXPECT_EQ(Picture(font, bad.quads[0]), missing);
    }
    // Each stray byte is one box, and the text around it stays.
    EXPECT_EQ(font.Layout("a\xFF\xFE" "b", 40, 1.0f, 0.0f).quads.size(), 4u);
    EXPECT_NE(Picture(font, font.Layout("A", 40, 1.0f, 0.0f).quads[0]), missing);
}

TEST_F(TextTest, GenerationChangesOnlyWhenGlyphsAreAdded) {
    const std::uint64_t start = font.Generation();
    const TextBlock first = font.Layout("Race 小", 32, 1.0f, 0.0f);
    const std::uint64_t afterFirst = font.Generation();
    EXPECT_NE(afterFirst, start);
    EXPECT_EQ(font.Layout("Race 小", 32, 1.0f, 0.5f).quads.size(), first.quads.size());
    EXPECT_EQ(font.Layout("caRe", 32, 2.0f, 1.0f).quads.size(), 4u);
    EXPECT_EQ(font.Generation(), afterFirst); // the same glyphs at the same size
    EXPECT_TRUE(font.IsCurrent(first));
    font.Layout("x", 32, 1.0f, 0.0f);
    EXPECT_NE(font.Generation(), afterFirst); // a new glyph
    const std::uint64_t afterX = font.Generation();
    font.Layout("x", 33, 1.0f, 0.0f);
    EXPECT_NE(font.Generation(), afterX); // a new size
}

TEST_F(TextTest, TheAtlasGrowsThenRefillsWithinItsLargestSize) {
    // Many large distinct glyphs (printable ASCII at eight sizes): the atlas grows to its
    // largest size and is then cleared; blocks laid out before a growth are no longer current, and the glyphs of
    // the block laid out last are all in the atlas.
    const TextBlock early = font.Layout("Go", 200, 1.0f, 0.0f);
    std::string many;
    for (char c = '!'; c <= '~'; ++c) many += c;
    for (int size = 136; size <= 256; size += 15) font.Layout(many, size, 1.0f, 0.0f);
    EXPECT_FALSE(font.IsCurrent(early));
    EXPECT_LE(font.AtlasWidth(), 2048);
    EXPECT_LE(font.AtlasHeight(), 2048);
    const TextBlock last = font.Layout(many, 256, 1.0f, 0.0f);
    EXPECT_TRUE(font.IsCurrent(last));
    for (const GlyphQuad& q : last.quads) EXPECT_GT(Coverage(font, q), 0);
}

TEST_F(TextTest, SizesAndLengthsAreBounded) {
    // A size far out of range is clamped, so it rasterises no huge bitmap.
    const TextBlock huge = font.Layout("M", 100000, 1.0f, 0.0f);
    ASSERT_EQ(huge.quads.size(), 1u);
    const float w = (huge.quads[0].uvMax.x - huge.quads[0].uvMin.x) * font.AtlasWidth();
    EXPECT_LE(w, float(Font::kMaxPixelSize));
    EXPECT_EQ(font.Layout("M", -5, 1.0f, 0.0f).quads.size(), 1u);
    // A runaway text is cut with one warning.
    testsupport::LogCapture log;
    const TextBlock longText = font.Layout(std::string(100000, 'a'), 16, 1.0f, 0.0f);
    EXPECT_LT(longText.quads.size(), 10000u);
    font.Layout(std::string(100000, 'a'), 16, 1.0f, 0.0f);
    EXPECT_EQ(log.CountLevel('W'), 1);
}

TEST(TextFontFile, UnusableFilesAreRefusedAndThePreviousFontStays) {
    testsupport::TempDir dir;
    const std::vector<char> good = ReadBytes(kGameFont);
    ASSERT_GT(good.size(), 100000u);
    struct Case {
        const char* name;
        std::vector<char> bytes;
    };
    std::vector<Case> cases = {
        {"empty.ttf", {}},
        {"text.ttf", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'}},
        {"header.ttf", std::vector<char>(good.begin(), good.begin() + 12)},
        {"truncated.ttf", std::vector<char>(good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2))},
    };
    Font font;
    EXPECT_FALSE(font.IsLoaded());
    EXPECT_TRUE(font.Layout("abc", 32, 1.0f, 0.0f).quads.empty());
    ASSERT_TRUE(font.Load(kGameFont));
    for (const Case& c : cases) {
        const std::string path = dir.File(c.name);
        WriteBytes(path, c.bytes);
        testsupport::LogCapture log;
        EXPECT_FALSE(font.Load(path)) << c.name;
        ASSERT_EQ(log.lines.size(), 1u) << c.name;
        EXPECT_EQ(log.lines[0].rfind("[E] Cannot load font \"" + path + "\": ", 0), 0u) << log.lines[0];
        EXPECT_TRUE(font.IsLoaded());
        EXPECT_EQ(font.Layout("ab", 32, 1.0f, 0.0f).quads.size(), 2u) << c.name;
    }
    testsupport::LogCapture log;
    EXPECT_FALSE(font.Load(dir.File("absent.ttf")));
    EXPECT_TRUE(log.ContainsPrefix("[E] Cannot load font \"" + dir.File("absent.ttf") + "\""));
}

class TextNoisyFontFile : public ::testing::TestWithParam<std::string> {};

TEST_P(TextNoisyFontFile, GarbageAfterAValidHeaderNeverCrashes) {
    // The table directory stays; everything after it, or one table at a time, is noise.
    // Loading either fails with one error or succeeds, and laying text out stays safe.
    testsupport::TempDir dir;
    const std::vector<char> good = ReadBytes(GetParam());
    ASSERT_GT(good.size(), 1000u);
    auto u32 = [&](std::size_t at) {
        return std::size_t(std::uint8_t(good[at])) << 24 | std::size_t(std::uint8_t(good[at + 1])) << 16 |
               std::size_t(std::uint8_t(good[at + 2])) << 8 | std::size_t(std::uint8_t(good[at + 3]));
    };
    const std::size_t tables = (std::uint8_t(good[4]) << 8) | std::uint8_t(good[5]);
    struct Span {
        std::size_t from, count;
    };
    std::vector<Span> spans{{12 + 16 * tables, good.size() - (12 + 16 * tables)}};
    for (std::size_t t = 0; t < tables; ++t) spans.push_back({u32(12 + 16 * t + 8), u32(12 + 16 * t + 12)});
    std::mt19937 random(7);
    for (const Span& span : spans) {
        for (int seed = 0; seed < 2; ++seed) {
            std::vector<char> bytes = good;
            for (std::size_t i = span.from; i < span.from + span.count; ++i) bytes[i] = char(random());
            const std::string path = dir.File("noise.ttf");
            WriteBytes(path, bytes);
            testsupport::LogCapture log;
            Font font;
            if (font.Load(path)) {
                font.Layout("Race ABCWabciW! 小明砖块 \xFF", 48, 1.0f, 0.5f);
                font.Layout("WWW\n☃", 200, 1.0f, 1.0f);
            } else {
                EXPECT_EQ(log.CountLevel('E'), 1);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(TrueTypeAndCff, TextNoisyFontFile, ::testing::Values(kGameFont, kCffFont));
