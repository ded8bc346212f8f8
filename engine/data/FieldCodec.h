#pragma once
// How one field type is read from and written to JSON. Specialise FieldCodec<T> for a new
// field type. References to objects and components are written as paths from the file's
// top level ("Canvas/Panel/Button"). Fields are read once all objects of the file exist,
// so a codec resolves a path at once and keeps no address for later.
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/base/MathTypes.h"
#include "engine/data/JsonParse.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Handle.h"

namespace engine {

// What a read needs beyond the value: where we are (for messages) and the file's objects.
class FieldReader {
public:
    virtual ~FieldReader() = default;
    // Thrown as LoadError with the current file and location.
    [[noreturn]] virtual void Fail(const std::string& what) const = 0;
    // The object at `path` from the file's top level; fails (a broken reference) when there is none.
    virtual GameObject& Resolve(const std::string& path) = 0;
    // Steps into a part of the value (an array index, an object key) so that a fault names
    // the place inside the field; Leave steps back out.
    virtual void Enter(const std::string& step) { (void)step; }
    virtual void Leave() {}
};

// Enter for the life of a scope.
class FieldStep {
public:
    FieldStep(FieldReader& reader, const std::string& step) : _reader(reader) { _reader.Enter(step); }
    ~FieldStep() { _reader.Leave(); }
    FieldStep(const FieldStep&) = delete;
    FieldStep& operator=(const FieldStep&) = delete;

private:
    FieldReader& _reader;
};

// Turns references back into paths when writing.
class FieldWriter {
public:
    virtual ~FieldWriter() = default;
    // The path of an object relative to the written tree, or nothing when outside it.
    virtual std::optional<std::string> PathOf(const GameObject& object) const = 0;
};

template <class T, class Enable = void>
struct FieldCodec;

// A JSON number as a float; one beyond a float's range fails rather than read as infinity.
// `expected` is made into a message only when the value is not a number.
inline float ReadFloat(const Json& j, FieldReader& r, std::string_view expected) {
    if (!j.is_number()) r.Fail(std::string(expected));
    const double wide = j.get<double>();
    if (!FitsFloat(wide)) r.Fail("number " + j.dump() + " is outside the range of a float");
    return float(wide);
}

template <>
struct FieldCodec<bool> {
    static void Read(const Json& j, bool& v, FieldReader& r) {
        if (!j.is_boolean()) r.Fail("expected true or false");
        v = j.get<bool>();
    }
    static Json Write(const bool& v, const FieldWriter&) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static void Read(const Json& j, T& v, FieldReader& r) {
        if (!j.is_number_integer()) r.Fail("expected an integer");
        const auto wide = j.get<long long>();
        if (wide < (long long)std::numeric_limits<T>::min() || wide > (long long)std::numeric_limits<T>::max())
            r.Fail("integer out of range");
        v = T(wide);
    }
    static Json Write(const T& v, const FieldWriter&) { return v; }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_enum_v<T>>> {
    static void Read(const Json& j, T& v, FieldReader& r) {
        if (!j.is_number_integer()) r.Fail("expected an integer (enum value)");
        v = T(j.get<int>());
    }
    static Json Write(const T& v, const FieldWriter&) { return int(v); }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static void Read(const Json& j, T& v, FieldReader& r) { v = T(ReadFloat(j, r, "expected a number")); }
    static Json Write(const T& v, const FieldWriter&) { return v; }
};

template <>
struct FieldCodec<std::string> {
    static void Read(const Json& j, std::string& v, FieldReader& r) {
        if (!j.is_string()) r.Fail("expected a string");
        v = j.get<std::string>();
    }
    static Json Write(const std::string& v, const FieldWriter&) { return v; }
};

// Fixed-size float vectors as JSON arrays: [x, y], [x, y, z], [x, y, z, w].
template <int N>
struct FloatArrayCodec {
    template <class V>
    static void Read(const Json& j, V& v, FieldReader& r) {
        static const std::string expected = "expected an array of " + std::to_string(N) + " numbers";
        if (!j.is_array() || j.size() != std::size_t(N)) r.Fail(expected);
        for (int i = 0; i < N; ++i) v[i] = ReadFloat(j[i], r, expected);
    }
    template <class V>
    static Json Write(const V& v) {
        Json out = Json::array();
        for (int i = 0; i < N; ++i) out.push_back(v[i]);
        return out;
    }
};

template <>
struct FieldCodec<Vec2> {
    static void Read(const Json& j, Vec2& v, FieldReader& r) { FloatArrayCodec<2>::Read(j, v, r); }
    static Json Write(const Vec2& v, const FieldWriter&) { return FloatArrayCodec<2>::Write(v); }
};
template <>
struct FieldCodec<Vec3> {
    static void Read(const Json& j, Vec3& v, FieldReader& r) { FloatArrayCodec<3>::Read(j, v, r); }
    static Json Write(const Vec3& v, const FieldWriter&) { return FloatArrayCodec<3>::Write(v); }
};
template <>
struct FieldCodec<Vec4> {
    static void Read(const Json& j, Vec4& v, FieldReader& r) { FloatArrayCodec<4>::Read(j, v, r); }
    static Json Write(const Vec4& v, const FieldWriter&) { return FloatArrayCodec<4>::Write(v); }
};

// Colours: [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
template <>
struct FieldCodec<Color> {
    static void Read(const Json& j, Color& c, FieldReader& r);
    static Json Write(const Color& c, const FieldWriter&);
};

// Rotations are written as Euler angles in degrees.
template <>
struct FieldCodec<Quat> {
    static void Read(const Json& j, Quat& q, FieldReader& r) {
        Vec3 e;
        FloatArrayCodec<3>::Read(j, e, r);
        q = QuatFromEuler(e);
    }
    static Json Write(const Quat& q, const FieldWriter&) { return FloatArrayCodec<3>::Write(EulerFromQuat(q)); }
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static void Read(const Json& j, std::vector<T>& v, FieldReader& r) {
        if (!j.is_array()) r.Fail("expected an array");
        v.clear();
        v.resize(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            FieldStep step(r, std::to_string(i));
            FieldCodec<T>::Read(j[i], v[i], r);
        }
    }
    static Json Write(const std::vector<T>& v, const FieldWriter& w) {
        Json out = Json::array();
        for (const auto& e : v) out.push_back(FieldCodec<T>::Write(e, w));
        return out;
    }
};

// A reference to an object: a path string, or null.
template <>
struct FieldCodec<Handle<GameObject>> {
    static void Read(const Json& j, Handle<GameObject>& v, FieldReader& r) {
        if (j.is_null()) {
            v = nullptr;
            return;
        }
        if (!j.is_string()) r.Fail("expected an object path or null");
        v = &r.Resolve(j.get<std::string>());
    }
    static Json Write(const Handle<GameObject>& v, const FieldWriter& w) {
        if (!v) return nullptr;
        auto path = w.PathOf(*v);
        return path ? Json(*path) : Json(nullptr);
    }
};

// A reference to a component: the path of its object; the first component of the type.
template <class T>
struct FieldCodec<Handle<T>, std::enable_if_t<std::is_base_of_v<Component, T>>> {
    static void Read(const Json& j, Handle<T>& v, FieldReader& r) {
        if (j.is_null()) {
            v = nullptr;
            return;
        }
        if (!j.is_string()) r.Fail("expected an object path or null");
        const std::string path = j.get<std::string>();
        T* c = r.Resolve(path).GetComponent<T>();
        if (!c) r.Fail("broken reference \"" + path + "\": the object has no component of the expected type");
        v = c;
    }
    static Json Write(const Handle<T>& v, const FieldWriter& w) {
        if (!v) return nullptr;
        auto path = w.PathOf(v->gameObject());
        return path ? Json(*path) : Json(nullptr);
    }
};

} // namespace engine
