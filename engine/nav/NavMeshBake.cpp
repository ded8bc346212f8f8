// The bake file of a navigation mesh: writing it, and reading it back with every field
// checked, so a damaged or hand-made file is refused before Detour follows any index in it.
#include "engine/nav/NavMeshBake.h"

#include <bit>
#include <cmath>
#include <cstring>

#include "engine/base/Text.h"
#include "engine/nav/NavMeshData.h"

namespace engine {
namespace {

// Four characters with no terminating zero, so sizeof gives exactly the 4 bytes that are written
// and compared.
constexpr char kMagic[4] = {'N', 'A', 'V', 'B'};
// Covers the layout of the file itself. A mismatch here reads as Damaged, while a changed build
// revision alters the fingerprint and reads as Stale.
constexpr std::uint32_t kFormatVersion = 1;
// Changes whenever BuildNavTile makes something else of the same input, so older bakes
// read as stale rather than being trusted.
constexpr std::uint32_t kBuildRevision = 1;
// In file order: magic, format version, fingerprint, polygon count, 32 area flags of 2 bytes, tile
// size, checksum. That makes 96 bytes, and the tile follows directly.
constexpr std::size_t kHeaderSize = 4 + 4 + 8 + 4 + 32 * 2 + 4 + 8;
// Far beyond any level (a few thousand polygons), low enough that no size sum overflows.
constexpr int kMaxCount = 1 << 20;

// FNV-1a, 64 bits: small, and the same on every platform.
class Hash {
public:
    // Continues from the current state, so hashing data in several calls gives the same value as
    // one call over the joined bytes. The multiplication wraps modulo 2^64.
    void Bytes(const void* data, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i) _h = (_h ^ p[i]) * 0x100000001b3ull;
    }
    // Split low byte first by shifting, so the hash does not depend on the machine's byte order.
    void U32(std::uint32_t v) {
        const unsigned char b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16), std::uint8_t(v >> 24)};
        Bytes(b, 4);
    }
    // Hashes the bit pattern, not the numeric value: 0.0 and -0.0 differ, and so does the smallest
    // rounding change.
    void F32(float v) { U32(std::bit_cast<std::uint32_t>(v)); }
    std::uint64_t Value() const { return _h; }

private:
    std::uint64_t _h = 0xcbf29ce484222325ull;
};

std::uint64_t Checksum(const unsigned char* data, std::size_t size) {
    Hash h;
    h.Bytes(data, size);
    return h.Value();
}

// The Put functions write low byte first on every machine, as Reader::Get expects: 0x1234 becomes
// 34 12.
void PutU16(std::string& out, std::uint16_t v) { out += char(v & 0xff), out += char(v >> 8); }
void PutU32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xff);
}
void PutU64(std::string& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out += char((v >> (8 * i)) & 0xff);
}

// Walks the header from front to back. It does not check the length, so the caller must first make
// sure the bytes are there, and the string must outlive the reader.
class Reader {
public:
    explicit Reader(const std::string& bytes) : _p(reinterpret_cast<const unsigned char*>(bytes.data())) {}
    // Takes the next `size` bytes, at most 8, as a little-endian number and moves past them.
    std::uint64_t Get(int size) {
        std::uint64_t v = 0;
        for (int i = 0; i < size; ++i) v |= std::uint64_t(_p[_at + std::size_t(i)]) << (8 * i);
        _at += std::size_t(size);
        return v;
    }
    std::size_t At() const { return _at; }

private:
    const unsigned char* _p;
    std::size_t _at = 0;
};

// Rounds up to a multiple of 4, the padding Detour puts between the parts of a tile: 5 becomes 8,
// 8 stays 8.
std::size_t Align4(std::size_t n) { return (n + 3) & ~std::size_t(3); }

// Empty when the Detour tile is laid out as its header says and every index in it stays
// inside the tile; otherwise what is wrong. Detour itself only checks the magic and version.
std::string TileProblem(const std::vector<unsigned char>& bytes, int polygonCount) {
    if (bytes.size() < sizeof(dtMeshHeader)) return "the Detour tile is shorter than its header";
    dtMeshHeader h;
    std::memcpy(&h, bytes.data(), sizeof h);
    if (h.magic != DT_NAVMESH_MAGIC) return "the Detour tile has the wrong magic";
    if (h.version != DT_NAVMESH_VERSION) return Cat("the Detour tile is of version ", h.version, ", not ", DT_NAVMESH_VERSION);
    // Must come before the offsets below: a negative count would turn into a huge size_t there.
    for (int count : {h.polyCount, h.vertCount, h.maxLinkCount, h.detailMeshCount, h.detailVertCount,
                      h.detailTriCount, h.bvNodeCount, h.offMeshConCount})
        if (count < 0 || count > kMaxCount) return Cat("the Detour tile counts ", count, " of something");
    if (h.polyCount != polygonCount) return Cat("the Detour tile holds ", h.polyCount, " polygons, the file says ", polygonCount);
    if (h.offMeshConCount != 0 || h.x != 0 || h.y != 0 || h.layer != 0) return "the Detour tile is not a solo mesh";
    // The polygon loop below uses one index for both arrays, which needs their counts to be equal.
    if (h.detailMeshCount != h.polyCount) return "the Detour tile's detail meshes do not match its polygons";
    for (float f : {h.bmin[0], h.bmin[1], h.bmin[2], h.bmax[0], h.bmax[1], h.bmax[2], h.bvQuantFactor})
        if (!std::isfinite(f)) return "the Detour tile's bounds are not finite";
    const auto n = [](int count) { return std::size_t(count); };
    // The parts of a tile lie in this fixed order, each starting where the padded one before it
    // ends. The sum must match the tile's length exactly, which keeps the reads below in bounds.
    const std::size_t vertsAt = Align4(sizeof(dtMeshHeader));
    const std::size_t polysAt = vertsAt + Align4(sizeof(float) * 3 * n(h.vertCount));
    const std::size_t linksAt = polysAt + Align4(sizeof(dtPoly) * n(h.polyCount));
    const std::size_t detailMeshesAt = linksAt + Align4(sizeof(dtLink) * n(h.maxLinkCount));
    const std::size_t detailVertsAt = detailMeshesAt + Align4(sizeof(dtPolyDetail) * n(h.detailMeshCount));
    const std::size_t detailTrisAt = detailVertsAt + Align4(sizeof(float) * 3 * n(h.detailVertCount));
    const std::size_t bvAt = detailTrisAt + Align4(4 * n(h.detailTriCount));
    const std::size_t end = bvAt + Align4(sizeof(dtBVNode) * n(h.bvNodeCount));
    if (end != bytes.size()) return Cat("the Detour tile's counts make ", end, " bytes, the tile has ", bytes.size());

    // Copies a record out of the bytes, so its offset need not suit the type's alignment.
    auto read = [&](std::size_t at, auto& value) { std::memcpy(&value, bytes.data() + at, sizeof value); };
    for (int p = 0; p < h.polyCount; ++p) {
        dtPoly poly;
        read(polysAt + sizeof(dtPoly) * n(p), poly);
        if (poly.vertCount < 3 || poly.vertCount > DT_VERTS_PER_POLYGON || poly.getType() != DT_POLYTYPE_GROUND)
            return Cat("polygon ", p, " of the Detour tile is malformed");
        // The vertex count was bounded just above, so j stays inside the fixed arrays of dtPoly. A
        // neighbour is stored as its index plus one, with 0 for none, so a value equal to the
        // polygon count is still valid.
        for (int j = 0; j < poly.vertCount; ++j) {
            const unsigned nei = poly.neis[j];
            if (poly.verts[j] >= h.vertCount || (!(nei & DT_EXT_LINK) && nei > unsigned(h.polyCount)))
                return Cat("polygon ", p, " of the Detour tile points outside the tile");
        }
        dtPolyDetail detail;
        read(detailMeshesAt + sizeof(dtPolyDetail) * n(p), detail);
        if (std::size_t(detail.vertBase) + detail.vertCount > n(h.detailVertCount) ||
            std::size_t(detail.triBase) + detail.triCount > n(h.detailTriCount))
            return Cat("the detail mesh of polygon ", p, " points outside the tile");
        // Corner numbers below the polygon's vertex count mean its own vertices, the rest its
        // extra detail vertices: a quad with 2 extra ones allows 0 to 5. The fourth byte is not an
        // index and is not checked.
        for (unsigned t = 0; t < detail.triCount; ++t) {
            unsigned char tri[4];
            read(detailTrisAt + 4 * (std::size_t(detail.triBase) + t), tri);
            for (int k = 0; k < 3; ++k)
                if (tri[k] >= poly.vertCount + detail.vertCount)
                    return Cat("the detail mesh of polygon ", p, " points outside the tile");
        }
    }
    // A negative i is the distance to skip: node 3 holding -5 leads on to 8, which may at most
    // equal the node count. Testing against -kMaxCount first keeps the subtraction from
    // overflowing.
    for (int i = 0; i < h.bvNodeCount; ++i) {
        dtBVNode node;
        read(bvAt + sizeof(dtBVNode) * n(i), node);
        // A leaf names a polygon; an inner node skips its subtree, staying inside the tree.
        if ((node.i >= 0 && node.i >= h.polyCount) || (node.i < 0 && (node.i < -kMaxCount || i - node.i > h.bvNodeCount)))
            return Cat("bounding-volume node ", i, " of the Detour tile points outside the tile");
    }
    return {};
}

} // namespace

std::string NavBakeFileOf(const std::string& sceneName) { return "scenes/" + sceneName + ".nav"; }

// Identifies everything a bake depends on: the build revision, Detour's tile version, the settings
// and the geometry. Changing the order of the calls changes the value and makes existing bakes
// stale.
std::uint64_t NavInputFingerprint(const NavBuildInput& input, const NavBuildSettings& s) {
    Hash h;
    h.U32(kBuildRevision);
    h.U32(std::uint32_t(DT_NAVMESH_VERSION));
    for (float f : {s.cellSize, s.cellHeight, s.agentHeight, s.agentRadius, s.maxClimb, s.maxSlope}) h.F32(f);
    // All of it, unreferenced corners too: they widen the grid's bounds, which moves its cells.
    h.U32(std::uint32_t(input.vertices.size()));
    // Component by component, so padding inside a vector type could not enter the hash.
    for (const Vec3& v : input.vertices) h.F32(v.x), h.F32(v.y), h.F32(v.z);
    h.U32(std::uint32_t(input.indices.size()));
    for (int i : input.indices) h.U32(std::uint32_t(i));
    for (int a : input.areas) h.U32(std::uint32_t(a));
    return h.Value();
}

// Writes the header fields in the order DecodeNavBake reads them, so both must change together.
// The checksum covers the tile bytes only, and those are copied just as they lie in memory.
std::string EncodeNavBake(const NavTile& tile, std::uint64_t fingerprint) {
    std::string out(kMagic, sizeof kMagic);
    PutU32(out, kFormatVersion);
    PutU64(out, fingerprint);
    PutU32(out, std::uint32_t(tile.polygonCount));
    for (std::uint16_t flag : tile.flagOfArea) PutU16(out, flag);
    PutU32(out, std::uint32_t(tile.bytes.size()));
    PutU64(out, Checksum(tile.bytes.data(), tile.bytes.size()));
    out.append(reinterpret_cast<const char*>(tile.bytes.data()), tile.bytes.size());
    return out;
}

// Only Loaded means `tile` may be used: it is filled before the last check, so a Damaged result
// can leave refused data in it. Stale leaves both `tile` and `error` untouched.
NavBakeRead DecodeNavBake(const std::string& bytes, std::uint64_t fingerprint, NavTile& tile, std::string& error) {
    auto damaged = [&](std::string why) {
        error = std::move(why);
        return NavBakeRead::Damaged;
    };
    // The reads from Reader below rely on this length check.
    if (bytes.size() < kHeaderSize) return damaged(Cat("only ", bytes.size(), " bytes, shorter than the header"));
    if (std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return damaged("not a navigation mesh file (wrong magic)");
    Reader r(bytes);
    r.Get(4);
    // Checked before any later field, since another version may lay those out differently.
    if (const std::uint64_t version = r.Get(4); version != kFormatVersion)
        return damaged(Cat("format version ", version, ", this game reads version ", kFormatVersion));
    // Returns before the rest is examined, so an outdated file reads as Stale even if its mesh
    // bytes are damaged too.
    if (r.Get(8) != fingerprint) return NavBakeRead::Stale;
    const std::uint64_t polygons = r.Get(4);
    std::array<std::uint16_t, 32> flags{};
    for (std::uint16_t& f : flags) f = std::uint16_t(r.Get(2));
    const std::uint64_t size = r.Get(4), checksum = r.Get(8);
    // The reader now stands at 96, so a file of 1096 bytes must announce exactly 1000. Cut-off
    // files and trailing bytes both fail.
    if (size != bytes.size() - r.At())
        return damaged(Cat("the header announces ", size, " bytes of mesh, the file holds ", bytes.size() - r.At()));
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data()) + r.At();
    if (Checksum(data, size) != checksum) return damaged("the mesh bytes do not match their checksum");
    // Tested while still 64 bits wide, so the narrowing to int below cannot change the value.
    if (polygons == 0 || polygons > std::uint64_t(kMaxCount)) return damaged(Cat("a polygon count of ", polygons));
    // Zero is not a single bit, so it needs its own exception to pass.
    for (std::uint16_t f : flags)
        if (!std::has_single_bit(unsigned(f)) && f != 0) return damaged("an area's flag is not a single bit");
    tile.bytes.assign(data, data + size);
    tile.flagOfArea = flags;
    tile.polygonCount = int(polygons);
    if (std::string problem = TileProblem(tile.bytes, tile.polygonCount); !problem.empty()) return damaged(problem);
    return NavBakeRead::Loaded;
}

// Returns nothing in two cases: a scene without surfaces, where `error` stays as the caller left
// it, and a failed build, to which `error` is handed.
std::optional<std::string> BakeNavMesh(Scene& scene, const NavBuildSettings& settings, std::string& error) {
    const NavGathered gathered = GatherNavInput(scene);
    if (gathered.surfaces == 0) return std::nullopt;
    std::string warning;
    const std::optional<NavTile> tile = BuildNavTile(gathered.input, settings, error, warning);
    if (!tile) return std::nullopt;
    // Fingerprints the same gathered input and settings the tile was built from, so a reader that
    // computes it from equal ones finds the bake current.
    return EncodeNavBake(*tile, NavInputFingerprint(gathered.input, settings));
}

} // namespace engine
