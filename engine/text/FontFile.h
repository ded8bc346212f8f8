#pragma once
// The bytes of one TrueType/OpenType font, checked before the rasteriser sees them. The
// rasteriser trusts every offset it reads, so a file from anywhere must first show that
// the tables it uses lie inside the file and that the character maps, the metrics, the
// glyph index and each outline it will walk lie inside their tables.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class FontFile {
public:
    // Takes the file's bytes; empty when they hold a usable font, else what is wrong.
    std::string Open(std::vector<std::uint8_t> bytes);

    const std::vector<std::uint8_t>& Bytes() const { return _bytes; }
    int GlyphCount() const { return _glyphCount; }
    // CFF (cubic) outlines rather than TrueType ones; the CFF table's place in the file.
    bool IsCff() const { return _cffLength > 0; }
    std::size_t CffOffset() const { return _cffOffset; }
    std::size_t CffLength() const { return _cffLength; }
    // Whether the kerning table can be read (it is optional).
    bool HasSoundKerning() const { return _kernSound; }

    // Whether the glyph can be handed to the rasteriser: its index is in range and, for
    // TrueType outlines, its data (and that of every component) lies inside its slot of
    // the glyph table in the shape the rasteriser walks it.
    bool GlyphIsSound(int glyph) const;

private:
    struct Table {
        std::size_t offset = 0, length = 0;
    };
    bool FindTable(const char* tag, Table& table) const;
    std::string CheckCharacterMap(const Table& cmap) const;
    bool OutlineIsSound(int glyph, int depth) const;
    std::uint32_t U16(std::size_t at) const;
    std::uint32_t U32(std::size_t at) const;

    std::vector<std::uint8_t> _bytes;
    int _glyphCount = 0;
    int _locaFormat = 0;
    Table _loca, _glyf;
    std::size_t _cffOffset = 0, _cffLength = 0;
    bool _kernSound = false;
};

} // namespace engine
