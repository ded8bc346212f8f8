/*
 * Checks text strictly and without regard to locale: one function yields an int or nothing, the
 * other accepts or refuses a name.
 */
#include "engine/base/Text.h"

#include <charconv>

namespace engine {

std::optional<int> ParseInt32(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::string_view digits = text;
    bool negative = false;
    if (digits.front() == '+' || digits.front() == '-') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    long long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Stops long digit runs before value can overflow, yet lets 2147483648 through because
        // -2147483648 is valid; the check after negation refuses the positive one.
        if (value > 2147483648LL) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > 2147483647LL || value < -2147483648LL) return std::nullopt;
    return static_cast<int>(value);
}

bool IsPlainName(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
        // Explicit ranges refuse '.', '/' and non-ASCII bytes.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

} // namespace engine
