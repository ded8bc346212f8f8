#include "engine/data/PlainJson.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace engine {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the UTF-8 sequence at `p`, or 0 when it is not one the library's parser takes
// (it takes exactly the well-formed sequences: no overlong forms, surrogates or code points
// beyond U+10FFFF).
int Utf8Length(const unsigned char* p, const unsigned char* end) {
    auto in = [&](int i, unsigned lo, unsigned hi) { return end - p > i && p[i] >= lo && p[i] <= hi; };
    const unsigned c = p[0];
    if (c >= 0xC2 && c <= 0xDF) return in(1, 0x80, 0xBF) ? 2 : 0;
    if (c == 0xE0) return in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
    if (c == 0xED) return in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF) ? 3 : 0;
    if (c == 0xF0) return in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3) return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    if (c == 0xF4) return in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    return 0;
}

// Reads values straight into their place in the document, as the library's own builder does.
// Every refusal returns false and the whole read is dropped.
class Reader {
public:
    explicit Reader(std::string_view text) : _p(text.data()), _end(text.data() + text.size()) {}

    bool Document(Json& out) {
        SkipSpace();
        if (!Value(out, 0)) return false;
        SkipSpace();
        return _p == _end;
    }

private:
    void SkipSpace() {
        while (_p != _end && (*_p == ' ' || *_p == '\n' || *_p == '\r' || *_p == '\t')) ++_p;
    }

    bool Value(Json& out, int depth) {
        if (_p == _end) return false;
        switch (*_p) {
        case '{': return Object(out, depth);
        case '[': return Array(out, depth);
        case '"': out = Json::value_t::string; return String(out.get_ref<std::string&>());
        case 't': return Literal("true", out, true);
        case 'f': return Literal("false", out, false);
        case 'n': return Literal("null", out, nullptr);
        default: return Number(out);
        }
    }

    // `depth` counts the arrays and objects around this one, as the library's builder bounds them.
    bool Object(Json& out, int depth) {
        if (depth >= kMaxJsonDepth) return false;
        ++_p;
        out = Json::value_t::object;
        Json::object_t& members = out.get_ref<Json::object_t&>();
        SkipSpace();
        if (_p != _end && *_p == '}') return ++_p, true;
        for (;;) {
            if (_p == _end || *_p != '"') return false;
            std::string key;
            if (!String(key)) return false;
            SkipSpace();
            if (_p == _end || *_p != ':') return false;
            ++_p;
            SkipSpace();
            if (!Value(members[std::move(key)], depth + 1)) return false; // a repeated key takes the later value
            if (const Next next = NextItem('}'); next != Next::kMore) return next == Next::kClosed;
        }
    }

    bool Array(Json& out, int depth) {
        if (depth >= kMaxJsonDepth) return false;
        ++_p;
        out = Json::value_t::array;
        SkipSpace();
        if (_p != _end && *_p == ']') return ++_p, true;
        Json::array_t& items = out.get_ref<Json::array_t&>();
        for (;;) {
            if (!Value(items.emplace_back(), depth + 1)) return false;
            if (const Next next = NextItem(']'); next != Next::kMore) return next == Next::kClosed;
        }
    }

    // After an item: a comma and the next item's start, or the closing bracket.
    enum class Next { kFault, kMore, kClosed };
    Next NextItem(char close) {
        SkipSpace();
        if (_p == _end) return Next::kFault;
        if (*_p == close) return ++_p, Next::kClosed;
        if (*_p != ',') return Next::kFault;
        ++_p;
        SkipSpace();
        return Next::kMore;
    }

    bool String(std::string& out) {
        ++_p; // the opening quote
        const char* run = _p; // the characters since the last escape, copied as a block
        for (;;) {
            if (_p == _end) return false;
            const auto c = static_cast<unsigned char>(*_p);
            if (c == '"') {
                out.append(run, _p);
                ++_p;
                return true;
            }
            if (c == '\\') {
                out.append(run, _p);
                if (++_p == _end) return false;
                switch (*_p) {
                case '"': out += '"'; break;
                case '\\': out += '\\'; break;
                case '/': out += '/'; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                default: return false; // \u escapes are left to the library
                }
                run = ++_p;
            } else if (c < 0x20) {
                return false;
            } else if (c < 0x80) {
                ++_p;
            } else {
                const int length = Utf8Length(reinterpret_cast<const unsigned char*>(_p),
                                              reinterpret_cast<const unsigned char*>(_end));
                if (length == 0) return false;
                _p += length;
            }
        }
    }

    template <class V>
    bool Literal(std::string_view word, Json& out, V value) {
        if (std::size_t(_end - _p) < word.size() || std::string_view(_p, word.size()) != word) return false;
        _p += word.size();
        out = value;
        return true;
    }

    // JSON's number grammar; an integer becomes an unsigned or (with a minus) a signed
    // integer and anything else a double, as the library's lexer makes them. Both
    // conversions round correctly, so the double is the library's to the bit.
    bool Number(Json& out) {
        const char* start = _p;
        const bool negative = *_p == '-';
        if (negative) ++_p;
        if (_p == _end) return false;
        if (*_p == '0') ++_p;
        else if (*_p >= '1' && *_p <= '9') Digits();
        else return false;
        bool integral = true;
        if (_p != _end && *_p == '.') {
            integral = false;
            ++_p;
            if (_p == _end || !IsDigit(*_p)) return false;
            Digits();
        }
        if (_p != _end && (*_p == 'e' || *_p == 'E')) {
            integral = false;
            ++_p;
            if (_p != _end && (*_p == '+' || *_p == '-')) ++_p;
            if (_p == _end || !IsDigit(*_p)) return false;
            Digits();
        }
        if (integral && negative) return Convert<Json::number_integer_t>(start, out);
        if (integral) return Convert<Json::number_unsigned_t>(start, out);
        return Convert<Json::number_float_t>(start, out);
    }
    void Digits() {
        while (_p != _end && IsDigit(*_p)) ++_p;
    }
    // An integer beyond 64 bits (the library reads it as a double) or a double beyond range
    // is left to the library.
    template <class T>
    bool Convert(const char* start, Json& out) {
        T value{};
        const auto [end, error] = std::from_chars(start, _p, value);
        if (error != std::errc() || end != _p) return false;
        if constexpr (std::is_floating_point_v<T>)
            if (!std::isfinite(value)) return false;
        out = value;
        return true;
    }

    const char* _p;
    const char* _end;
};

} // namespace

std::optional<Json> ReadPlainJson(std::string_view text) {
    std::optional<Json> document(std::in_place);
    if (!Reader(text).Document(*document)) document.reset();
    return document;
}

} // namespace engine
