/*
 * Checks a font's bytes in two stages and reads them as big-endian integers at absolute file
 * offsets. Open runs first and once per font: it validates the table directory, then the tables
 * that cover the whole font, and stores the glyph count and the table positions. GlyphIsSound can
 * be asked afterwards about single glyphs, walking an outline through those stored positions. The
 * integer readers check no bounds, so each check has to come before the reads that depend on it.
 * Problems with the whole font come back as text, those of one glyph as false.
 */
#include "engine/text/FontFile.h"

#include <cstring>

#include "engine/base/Text.h"

namespace engine {
namespace {

// A composite glyph may nest others this deep; real fonts use one or two levels, and the
// limit also ends a glyph that names itself.
constexpr int kMaxComponentDepth = 8;

} // namespace

// High byte first: 0x01 0x02 reads as 258. The caller must already know that at + 1 lies inside
// _bytes.
std::uint32_t FontFile::U16(std::size_t at) const { return (std::uint32_t(_bytes[at]) << 8) | _bytes[at + 1]; }

std::uint32_t FontFile::U32(std::size_t at) const { return (U16(at) << 16) | U16(at + 2); }

// Scans the directory in file order and takes the first record with this tag. It relies on Open
// having checked that the directory fits. When the tag is absent, table keeps its old value.
bool FontFile::FindTable(const char* tag, Table& table) const {
    const std::size_t count = U16(4);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t record = 12 + 16 * i;
        if (std::memcmp(&_bytes[record], tag, 4) == 0) {
            table.offset = U32(record + 8);
            table.length = U32(record + 12);
            return true;
        }
    }
    return false;
}

// Resets every field before reading, so nothing of an earlier font survives. A failure returns
// midway with the bytes and perhaps some fields set, so the object is usable only after an empty
// result.
std::string FontFile::Open(std::vector<std::uint8_t> bytes) {
    *this = FontFile();
    _bytes = std::move(bytes);
    const std::size_t size = _bytes.size();
    if (size < 12) return "too short to be a font";
    const std::uint32_t version = U32(0);
    if (version == 0x74746366) return "a font collection; one font per file is expected";
    if (version != 0x00010000 && version != 0x4F54544F && version != 0x74727565)
        return "not a TrueType or OpenType font";
    const std::size_t tableCount = U16(4);
    // A 12-byte header and 16 bytes per record: 10 tables need 172 bytes. FindTable and the loop
    // below depend on this.
    if (12 + 16 * tableCount > size) return "the table directory runs past the end of the file";
    for (std::size_t i = 0; i < tableCount; ++i) {
        const std::size_t record = 12 + 16 * i;
        // Added in 64 bits because a 32-bit sum could wrap: offset 0xFFFFFFF0 plus length 0x20
        // would come out as 0x10 and pass.
        if (std::uint64_t(U32(record + 8)) + U32(record + 12) > size)
            return Cat("table '", std::string(reinterpret_cast<const char*>(&_bytes[record]), 4),
                       "' runs past the end of the file");
    }

    // The tables the rasteriser reads, each at least as long as the fields it reads.
    Table head, hhea, hmtx, maxp, cmap;
    struct Need {
        const char* tag;
        Table* table;
        std::size_t minLength;
    };
    for (const Need& need : {Need{"head", &head, 54}, Need{"hhea", &hhea, 36}, Need{"hmtx", &hmtx, 4},
                             Need{"maxp", &maxp, 6}, Need{"cmap", &cmap, 4}}) {
        if (!FindTable(need.tag, *need.table)) return Cat("no '", need.tag, "' table");
        if (need.table->length < need.minLength) return Cat("table '", need.tag, "' is too short");
    }
    _glyphCount = int(U16(maxp.offset + 4));
    if (_glyphCount == 0) return "no glyphs";

    const std::size_t longMetrics = U16(hhea.offset + 34);
    if (longMetrics == 0 || longMetrics > std::size_t(_glyphCount)) return "bad horizontal metrics count";
    // The first longMetrics glyphs take 4 bytes each and the rest 2: 100 glyphs with 40 long
    // metrics need 160 + 120 = 280 bytes.
    if (4 * longMetrics + 2 * (_glyphCount - longMetrics) > hmtx.length) return "table 'hmtx' is too short";
    const auto ascent = static_cast<std::int16_t>(U16(hhea.offset + 4));
    const auto descent = static_cast<std::int16_t>(U16(hhea.offset + 6));
    // Descent is signed and normally negative, so 800 and -200 give a height of 1000. A zero or
    // negative height is refused.
    if (ascent - descent <= 0) return "bad ascent and descent in 'hhea'";

    // 'glyf' wins when both outline kinds are present; _cffLength then stays 0, which is how IsCff
    // tells them apart.
    if (FindTable("glyf", _glyf)) {
        if (!FindTable("loca", _loca)) return "no 'loca' table";
        _locaFormat = int(U16(head.offset + 50));
        if (_locaFormat > 1) return "unknown glyph index format";
        const std::size_t entry = _locaFormat == 0 ? 2 : 4;
        // One entry more than there are glyphs, because a glyph ends where the next entry starts.
        // OutlineIsSound reads that extra entry for the last glyph.
        if ((std::size_t(_glyphCount) + 1) * entry > _loca.length) return "table 'loca' is too short";
    } else {
        Table cff;
        if (!FindTable("CFF ", cff)) return "no outlines (neither 'glyf' nor 'CFF ')";
        if (cff.length < 4) return "table 'CFF ' is too short";
        _cffOffset = cff.offset;
        _cffLength = cff.length;
    }

    std::string problem = CheckCharacterMap(cmap);
    if (!problem.empty()) return problem;

    // Kerning: the first subtable's pairs must lie inside the table, or kerning is not used.
    Table kern;
    if (FindTable("kern", kern) && kern.length >= 18 && U16(kern.offset + 2) >= 1) {
        const std::size_t pairs = U16(kern.offset + 10);
        // An 18-byte start and 6 bytes per pair: 10 pairs need 78 bytes. Failing here turns
        // kerning off but does not reject the font.
        _kernSound = 18 + 6 * pairs <= kern.length;
    }
    return {};
}

// Checks every Unicode record rather than the first, since the rasteriser may pick any of them.
// Records for other encodings are skipped, and at least one Unicode record must exist.
std::string FontFile::CheckCharacterMap(const Table& cmap) const {
    const std::size_t records = U16(cmap.offset + 2);
    if (4 + 8 * records > cmap.length) return "table 'cmap' is too short for its encodings";
    const std::size_t end = cmap.offset + cmap.length;
    bool unicode = false;
    for (std::size_t i = 0; i < records; ++i) {
        const std::size_t record = cmap.offset + 4 + 8 * i;
        const std::uint32_t platform = U16(record), encoding = U16(record + 2);
        // The encodings the rasteriser may pick: Unicode, or Windows' Unicode (BMP or full).
        if (!(platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10)))) continue;
        unicode = true;
        const std::uint64_t map = cmap.offset + std::uint64_t(U32(record + 4));
        // These 16 bytes cover the fixed fields read below for each format, so the size
        // computation itself stays in the table.
        if (map + 16 > end) return "a character map lies outside table 'cmap'";
        const std::uint32_t format = U16(map);
        std::uint64_t needed = 16;
        if (format == 0) {
            needed = U16(map + 2);
        } else if (format == 6) {
            needed = 10 + 2 * std::uint64_t(U16(map + 8));
        } else if (format == 12 || format == 13) {
            // The group count is a full 32-bit value, so the product needs 64 bits.
            needed = 16 + 12 * std::uint64_t(U32(map + 12));
        } else if (format == 4) {
            // The lookup trusts the binary-search fields: they must be the ones the segment
            // count implies.
            const std::uint32_t segments = U16(map + 6) / 2;
            if (segments == 0) return "an empty character map";
            std::uint32_t range = 1, selector = 0;
            while (range * 2 <= segments) range *= 2, ++selector;
            // With 39 segments, range ends at 32 and selector at 5, so the fields must hold 64, 5
            // and 14.
            if (U16(map + 8) != 2 * range || U16(map + 10) != selector || U16(map + 12) != 2 * (segments - range))
                return "a character map with bad search fields";
            needed = 16 + 8 * std::uint64_t(segments);
            // Tested here as well as after the branches because the loop below already reads the
            // segment arrays.
            if (map + needed > end) return "a character map runs past the end of table 'cmap'";
            // Segments that look glyphs up in the glyph id array must stay inside the table.
            for (std::uint32_t s = 0; s < segments; ++s) {
                const std::uint64_t last = U16(map + 14 + 2 * s), first = U16(map + 16 + 2 * segments + 2 * s);
                const std::uint64_t rangeAt = map + 16 + 6 * segments + 2 * s;
                const std::uint64_t offset = U16(rangeAt);
                if (offset == 0 || first > last) continue;
                // The offset counts from the position of its own entry, not from the start of the
                // map. For codes 65 to 90 the last glyph id begins 50 bytes after the first and
                // takes 2 more.
                if (rangeAt + offset + 2 * (last - first) + 2 > end)
                    return "a character map points past the end of table 'cmap'";
            }
        }
        if (map + needed > end) return "a character map runs past the end of table 'cmap'";
    }
    if (!unicode) return "no Unicode character map";
    return {};
}

// For CFF fonts only the index range is tested; the outline walk applies to 'glyf' data.
bool FontFile::GlyphIsSound(int glyph) const {
    if (glyph < 0 || glyph >= _glyphCount) return false;
    return IsCff() || OutlineIsSound(glyph, 0);
}

bool FontFile::OutlineIsSound(int glyph, int depth) const {
    if (glyph < 0 || glyph >= _glyphCount || depth > kMaxComponentDepth) return false;
    const std::size_t entry = _locaFormat == 0 ? 2 : 4;
    const std::size_t at = _loca.offset + entry * std::size_t(glyph);
    // The short format stores half the byte offset: an entry of 300 means byte 600.
    const std::uint64_t start = _locaFormat == 0 ? 2 * U16(at) : U32(at);
    const std::uint64_t stop = _locaFormat == 0 ? 2 * U16(at + 2) : U32(at + 4);
    if (start > stop || stop > _glyf.length) return false;
    if (start == stop) return true; // no outline (a space)
    const std::size_t base = _glyf.offset + start, size = std::size_t(stop - start);
    if (size < 10) return false;
    const auto contours = static_cast<std::int16_t>(U16(base));
    if (contours == 0) return true;

    if (contours > 0) {
        // Contour ends, instructions, flags, then x and y coordinates, read as the
        // rasteriser reads them.
        std::size_t p = 10 + 2 * std::size_t(contours);
        if (p + 2 > size) return false;
        std::uint32_t previousEnd = 0;
        for (int c = 0; c < contours; ++c) {
            const std::uint32_t endPoint = U16(base + 10 + 2 * c);
            // Contour ends must strictly increase, so the last one is also the highest point index
            // and gives the point count.
            if (c > 0 && endPoint <= previousEnd) return false;
            previousEnd = endPoint;
        }
        const std::size_t points = previousEnd + 1;
        // Steps over the instruction length and the instructions. The result may lie past the
        // slot; the flag loop tests p before its first read.
        p += 2 + U16(base + p);
        std::vector<std::uint8_t> flags(points);
        for (std::size_t i = 0; i < points;) {
            if (p >= size) return false;
            const std::uint8_t f = _bytes[base + p++];
            std::size_t repeat = 0;
            if (f & 8) {
                if (p >= size) return false;
                repeat = _bytes[base + p++];
            }
            // A flag with repeat 3 fills four entries. A run longer than the points left is cut
            // off at the last point.
            for (std::size_t k = 0; k <= repeat && i < points; ++k) flags[i++] = f;
        }
        std::size_t coordinates = 0;
        for (const std::uint8_t f : flags) {
            // x takes one byte with bit 2, none with bit 16 alone (unchanged), otherwise two; the
            // next line does the same for y with bits 4 and 32. Flag 0x12 therefore costs 1 + 2 =
            // 3 bytes.
            coordinates += (f & 2) ? 1 : (f & 16) ? 0 : 2;
            coordinates += (f & 4) ? 1 : (f & 32) ? 0 : 2;
        }
        if (p + coordinates > size) return false;
        // A last contour of one off-curve point makes the rasteriser look one point past
        // the end of its outline.
        const std::size_t lastStart = contours > 1 ? U16(base + 10 + 2 * (contours - 2)) + 1 : 0;
        // Contour ends 3 and 4 give lastStart 4 and 5 points, a last contour of one point; it
        // passes only if bit 1 marks that point as on the curve.
        return !(lastStart == points - 1 && !(flags[points - 1] & 1));
    }

    // A composite: components, each a glyph index, an offset and maybe a transform.
    std::size_t p = 10;
    for (bool more = true; more;) {
        if (p + 4 > size) return false;
        const std::uint32_t f = U16(base + p), component = U16(base + p + 2);
        p += 4;
        if (!(f & 2)) return false; // components placed by matching points are not drawn
        p += (f & 1) ? 4 : 2;
        // The transform is one scale, two scales or a 2x2 matrix, at 2 bytes per number.
        p += (f & 8) ? 2 : (f & 64) ? 4 : (f & 128) ? 8 : 0;
        if (p > size) return false;
        // One bad component rejects the whole glyph. A glyph that names itself recurses until
        // depth 9 and fails there.
        if (!OutlineIsSound(int(component), depth + 1)) return false;
        more = (f & 32) != 0;
    }
    return true;
}

} // namespace engine
