#pragma once
// Small text helpers: building log lines from mixed values, and strict integer parsing.
#include <charconv>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

namespace detail {
// Appends what `std::ostream << value` would write with default flags in the "C" locale;
// text, characters and numbers without building a stream, which is slow to set up.
template <class T>
void AppendText(std::string& out, const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        out += value ? '1' : '0';
    } else if constexpr (std::is_same_v<T, char> || std::is_same_v<T, signed char> || std::is_same_v<T, unsigned char>) {
        out += char(value);
    } else if constexpr (std::is_integral_v<T>) {
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        out.append(buffer, end);
    } else if constexpr (std::is_same_v<T, float> || std::is_same_v<T, double>) {
        char buffer[32];
        const int n = std::snprintf(buffer, sizeof buffer, "%.*g", 6, double(value));
        out.append(buffer, std::size_t(n > 0 ? n : 0));
    } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
        if (value) out += value; // a stream writes nothing for a null text (arrays, below, are never null)
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        out += std::string_view(value);
    } else {
        std::ostringstream stream;
        stream << value;
        out += stream.str();
    }
}
} // namespace detail

// Concatenates the textual form of every argument: Cat("id ", 5) == "id 5".
template <class... Args>
std::string Cat(const Args&... args) {
    std::string out;
    (detail::AppendText(out, args), ...);
    return out;
}

// Parses a whole string as a signed 32-bit decimal integer (an optional sign, then digits,
// nothing else); anything else, including an empty string or overflow, gives nothing.
std::optional<int> ParseInt32(std::string_view text);

// True for a plain name: one or more letters, digits, '-' or '_'. Names that come from
// data and become parts of a file path must be plain.
bool IsPlainName(std::string_view name);

} // namespace engine
