/*
 * Turns the JSON of a mesh field into a mesh: a primitive looked up by name or a generated shape.
 * A generator object is read through Keys, which remembers each key asked for, so NoOthers has to
 * run after the last lookup of a reader. Each reader checks single numbers first and then the
 * rules that span several of them. It then writes the final values, defaults included, into a text
 * key, and Shared uses that key to hand back a mesh still in use or to make a new one.
 */
#include "engine/render/MeshRecipe.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sstream>

#include "engine/render/MeshGenerators.h"

namespace engine {
namespace {

constexpr float kMaxCoordinate = 100;
// Also caps the outlines of one extrusion, so 64 outlines of 64 points, 4096 in all, is the most a
// recipe can hold.
constexpr std::size_t kMaxPoints = 64;
constexpr int kMaxLatheSegments = 64;
constexpr int kMaxBoxSegments = 8;

// Reads the keys of one generator object, each at most once, and names the place of a fault.
class Keys {
public:
    // Holds references only, so the object and the reader must outlive this helper.
    Keys(const Json& object, FieldReader& reader) : _object(object), _reader(reader) {}

    // Being noreturn lets callers such as Need end with it and give no value back.
    [[noreturn]] void Fail(const std::string& at, const std::string& what) const {
        _reader.Fail(at + ": " + what);
        std::abort(); // not reached: Fail throws
    }

    // Notes the key even when it is absent. The pointer leads into the JSON object and is null for
    // a missing key.
    const Json* Find(const char* key) {
        _known.emplace_back(key);
        auto it = _object.find(key);
        return it == _object.end() ? nullptr : &*it;
    }
    const Json& Need(const char* key) {
        if (const Json* j = Find(key)) return *j;
        Fail(key, "missing");
    }
    // Compared as the float it becomes, so a bound written as it stands ("0.001") is in.
    static bool Fits(const Json& j, float lo, float hi, float& out) {
        // Builds no message, so points that pass cost no strings; `out` is left alone on failure.
        if (!j.is_number()) return false;
        const double x = j.get<double>();
        if (!std::isfinite(x) || float(x) < lo || float(x) > hi) return false;
        out = float(x);
        return true;
    }
    float Number(const Json& j, const std::string& at, float lo, float hi) {
        if (!j.is_number()) Fail(at, "expected a number");
        const double x = j.get<double>();
        // NaN compares false with both bounds and would slip through them, so finiteness is tested
        // first.
        if (!std::isfinite(x) || float(x) < lo || float(x) > hi) {
            std::ostringstream s;
            s << "number " << j.dump() << " is outside " << lo << ".." << hi;
            Fail(at, s.str());
        }
        return float(x);
    }
    float Number(const char* key, float fallback, float lo, float hi) {
        const Json* j = Find(key);
        return j ? Number(*j, key, lo, hi) : fallback;
    }
    int Integer(const char* key, int fallback, int lo, int hi) {
        const Json* j = Find(key);
        if (!j) return fallback;
        // 12.0 is a float to the JSON library and is refused, while 12 passes. The range is tested
        // as long long, so a value too big for int is caught before it is narrowed.
        if (!j->is_number_integer() || j->get<long long>() < lo || j->get<long long>() > hi)
            Fail(key, "expected a whole number in " + std::to_string(lo) + ".." + std::to_string(hi));
        return j->get<int>();
    }
    // `lo` bounds the first number of each point only; the second may always run from -100 to 100.
    // A lathe passes 0 because its first number is a radius.
    std::vector<Vec2> Points(const char* key, std::size_t least, float lo) { return Points(Need(key), key, least, lo); }
    std::vector<Vec2> Points(const Json& list, const std::string& place, std::size_t least, float lo) {
        if (!list.is_array() || list.size() < least || list.size() > kMaxPoints)
            Fail(place, "expected " + std::to_string(least) + " to " + std::to_string(kMaxPoints) + " points [a, b]");
        std::vector<Vec2> out;
        out.reserve(list.size());
        for (std::size_t i = 0; i < list.size(); ++i) {
            // The point's place is made only for a fault: shapes hold many points.
            auto at = [&] { return place + "/" + std::to_string(i); };
            const Json& point = list[i];
            if (!point.is_array() || point.size() != 2) Fail(at(), "expected a point [a, b]");
            // The second number is checked first, as the files' faults have always been named.
            Vec2 p;
            // After a failed Fits, Number repeats the same test just to raise the fault with its
            // place, so p.y is set whenever the loop goes on.
            if (!Fits(point[1], -kMaxCoordinate, kMaxCoordinate, p.y))
                Number(point[1], at() + "/1", -kMaxCoordinate, kMaxCoordinate);
            if (!Fits(point[0], lo, kMaxCoordinate, p.x)) Number(point[0], at() + "/0", lo, kMaxCoordinate);
            out.push_back(p);
            // Only neighbours in the list are compared. The last point may equal the first, which
            // a lathe loop needs and ReadExtrude refuses for itself.
            if (i > 0 && glm::length(out[i] - out[i - 1]) < 1e-5f) Fail(at(), "the same point twice in a row");
        }
        return out;
    }
    // Every key present must have been asked for.
    void NoOthers() {
        // The message reads "generator" as a string, which ReadMeshRecipe has checked before it
        // makes a Keys.
        for (auto it = _object.begin(); it != _object.end(); ++it)
            if (std::find(_known.begin(), _known.end(), it.key()) == _known.end())
                Fail(it.key(), "unknown key of a " + _object["generator"].get<std::string>() + " generator");
    }

private:
    const Json& _object;
    FieldReader& _reader;
    // Views, not copies: the keys passed in are string literals. "generator" is known from the
    // start because ReadMeshRecipe looks it up itself.
    std::vector<std::string_view> _known{"generator"};
};

// A number as a stream with precision 7 writes it (the "%.7g" form, which to_chars gives to
// the character), without a stream or a format string per number: keys are made each time a
// model is built.
void AppendText(std::string& out, float x) {
    // Seven digits with sign, point and exponent, as in -1.234567e-10, fit easily. to_chars writes
    // no terminator, so the end comes from written.ptr.
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, double(x), std::chars_format::general, 7);
    out.append(buffer, written.ptr);
}
std::string Text(float x) {
    std::string out;
    AppendText(out, x);
    return out;
}
std::string Text(const std::vector<Vec2>& points) {
    std::string out;
    out.reserve(points.size() * 16);
    for (Vec2 p : points) {
        AppendText(out, p.x);
        out += ',';
        AppendText(out, p.y);
        out += ';';
    }
    return out;
}

// One mesh per distinct shape while anything holds it.
template <class Make>
std::shared_ptr<const Mesh> Shared(const std::string& key, Make make) {
    // Statics of a template: each kind of `make` has its own mutex and map, so the three
    // generators never wait for one another.
    static std::mutex mutex;
    static std::map<std::string, std::weak_ptr<const Mesh>> meshes;
    std::lock_guard lock(mutex);
    // A miss leaves an empty entry behind, which the sweep on the next line removes together with
    // those of dead meshes.
    if (auto mesh = meshes[key].lock()) return mesh;
    for (auto it = meshes.begin(); it != meshes.end();) it = it->second.expired() ? meshes.erase(it) : std::next(it);
    // Made while the lock is held, so two threads asking for the same shape get one mesh and not
    // two.
    Mesh made = make();
    made.name = key;
    auto mesh = std::make_shared<const Mesh>(std::move(made));
    meshes[key] = mesh;
    return mesh;
}

std::shared_ptr<const Mesh> ReadLathe(Keys& keys) {
    LatheShape shape;
    shape.profile = keys.Points("profile", 2, 0);
    shape.segments = keys.Integer("segments", shape.segments, 3, kMaxLatheSegments);
    shape.sweep = keys.Number("sweep", shape.sweep, 1, 360);
    keys.NoOthers();
    bool offAxis = false;
    for (Vec2 p : shape.profile) offAxis |= p.x > 1e-4f;
    if (!offAxis) keys.Fail("profile", "every point lies on the axis: the shape has no volume");
    // The ends of a partial sweep are covered by the cross-section, so it must triangulate; a full
    // turn has no ends.
    if (shape.sweep < 360) {
        if (TriangulatePolygon(LatheSection(shape.profile)).empty())
            keys.Fail("profile", "a partial sweep needs a profile that closes along the axis without crossing itself");
    }
    // The profile (0, 0), (1, 2) with the default segments and sweep gives the key
    // "lathe:0,0;1,2;12:360".
    return Shared("lathe:" + Text(shape.profile) + Text(float(shape.segments)) + ":" + Text(shape.sweep),
                  [&] { return Lathe(shape); });
}

std::shared_ptr<const Mesh> ReadExtrude(Keys& keys) {
    ExtrudeShape shape;
    const Json* one = keys.Find("outline");
    const Json* many = keys.Find("outlines");
    // Equal means both are given or neither is; both cases are refused.
    if (bool(one) == bool(many)) keys.Fail("outline", "give either \"outline\" or \"outlines\"");
    std::vector<std::pair<std::string, const Json*>> pieces;
    if (one) pieces.emplace_back("outline", one);
    else if (!many->is_array() || many->empty() || many->size() > kMaxPoints)
        keys.Fail("outlines", "expected 1 to " + std::to_string(kMaxPoints) + " outlines");
    else
        for (std::size_t i = 0; i < many->size(); ++i) pieces.emplace_back("outlines/" + std::to_string(i), &(*many)[i]);
    // Each outline ends in "|", so points of neighbouring outlines cannot run together: one
    // triangle with default depth and taper gives "extrude:0,0;1,0;0,1;|1:1".
    std::string key = "extrude:";
    for (const auto& [place, list] : pieces) {
        std::vector<Vec2> outline = keys.Points(*list, place, 3, -kMaxCoordinate);
        if (glm::length(outline.front() - outline.back()) < 1e-5f)
            keys.Fail(place, "the last point repeats the first (the outline closes by itself)");
        // The triangles are thrown away; an empty result is the test. The outline is moved from
        // below, so its text must be taken before that.
        if (TriangulatePolygon(outline).empty()) keys.Fail(place, "the outline crosses itself or has no area");
        key += Text(outline) + "|";
        shape.outlines.push_back(std::move(outline));
    }
    shape.depth = keys.Number("depth", shape.depth, 0.001f, kMaxCoordinate);
    shape.taper = keys.Number("taper", shape.taper, 0.01f, 10);
    keys.NoOthers();
    return Shared(key + Text(shape.depth) + ":" + Text(shape.taper), [&] { return Extrude(shape); });
}

std::shared_ptr<const Mesh> ReadRoundedBox(Keys& keys) {
    RoundedBoxShape shape;
    if (const Json* size = keys.Find("size")) {
        if (!size->is_array() || size->size() != 3) keys.Fail("size", "expected [x, y, z]");
        for (int i = 0; i < 3; ++i) shape.size[i] = keys.Number((*size)[i], "size/" + std::to_string(i), 0.001f, kMaxCoordinate);
    }
    shape.radius = keys.Number("radius", shape.radius, 0, kMaxCoordinate);
    shape.segments = keys.Integer("segments", shape.segments, 1, kMaxBoxSegments);
    keys.NoOthers();
    const float smallest = std::min({shape.size.x, shape.size.y, shape.size.z});
    // The default radius is tested too: a box with a side of 0.1 and no radius given fails, as 0.1
    // is more than 0.05.
    if (shape.radius > smallest * 0.5f) keys.Fail("radius", "larger than half the box's smallest side");
    return Shared("roundedBox:" + Text(shape.size.x) + "," + Text(shape.size.y) + "," + Text(shape.size.z) + ":" +
                      Text(shape.radius) + ":" + Text(float(shape.segments)),
                  [&] { return RoundedBox(shape); });
}

} // namespace

MeshRecipe ReadMeshRecipe(const Json& j, FieldReader& reader) {
    MeshRecipe recipe;
    if (j.is_string()) {
        recipe.primitive = j.get<std::string>();
        // An empty name is no fault: the recipe comes back with a null mesh.
        if (recipe.primitive.empty()) return recipe;
        recipe.mesh = PrimitiveMesh(recipe.primitive);
        if (!recipe.mesh)
            reader.Fail("unknown primitive \"" + recipe.primitive + "\" (box, sphere, capsule, plane, cylinder)");
        return recipe;
    }
    if (!j.is_object()) reader.Fail("expected a primitive name or a generator object");
    auto kind = j.find("generator");
    if (kind == j.end() || !kind->is_string()) reader.Fail("generator: expected extrude, lathe or roundedBox");
    Keys keys(j, reader);
    const std::string name = kind->get<std::string>();
    if (name == "lathe") recipe.mesh = ReadLathe(keys);
    else if (name == "extrude") recipe.mesh = ReadExtrude(keys);
    else if (name == "roundedBox") recipe.mesh = ReadRoundedBox(keys);
    else keys.Fail("generator", "unknown generator \"" + name + "\" (extrude, lathe, roundedBox)");
    // Kept as it was read, so that writing the recipe gives back the same object, without defaults
    // filled in.
    recipe.generator = j;
    return recipe;
}

} // namespace engine
