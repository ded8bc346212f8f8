#include "engine/base/Utf8.h"

namespace engine::utf8 {
namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Length of the valid sequence starting at text[i], or 0 when none starts there; its code
// point goes to *out when given.
std::size_t SequenceAt(std::string_view text, std::size_t i, char32_t* out = nullptr) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t n;
    char32_t cp;
    if (c < 0x80) {
        if (out) *out = c;
        return 1;
    }
    if ((c & 0xE0) == 0xC0) n = 2, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) n = 3, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) n = 4, cp = c & 0x07;
    else return 0;
    if (i + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if (!IsContinuation(b)) return 0;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not characters.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    if (out) *out = cp;
    return n;
}

} // namespace

std::size_t Length(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) {
        const std::size_t n = SequenceAt(text, i);
        i += n ? n : 1;
    }
    return count;
}

bool PopBack(std::string& text) {
    if (text.empty()) return false;
    // Step back over continuation bytes to the lead byte, at most three of them.
    std::size_t start = text.size() - 1;
    while (start > 0 && text.size() - start < 4 && IsContinuation(static_cast<unsigned char>(text[start]))) --start;
    if (SequenceAt(text, start) != text.size() - start) start = text.size() - 1; // a stray byte goes alone
    text.erase(start);
    return true;
}

std::vector<std::string_view> Split(std::string_view text) {
    std::vector<std::string_view> out;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t n = SequenceAt(text, i);
        if (n == 0) {
            ++i;
            continue;
        }
        out.push_back(text.substr(i, n));
        i += n;
    }
    return out;
}

std::optional<char32_t> Next(std::string_view text, std::size_t& pos) {
    char32_t cp = 0;
    const std::size_t n = SequenceAt(text, pos, &cp);
    pos += n ? n : 1;
    if (n == 0) return std::nullopt;
    return cp;
}

} // namespace engine::utf8
