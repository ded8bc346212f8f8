#pragma once
// Small text helpers: building log lines from mixed values, and strict integer parsing.
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace engine {

// Concatenates the textual form of every argument: Cat("id ", 5) == "id 5".
template <class... Args>
std::string Cat(const Args&... args) {
    std::ostringstream out;
    (out << ... << args);
    return out.str();
}

// Parses a whole string as a signed 32-bit decimal integer (an optional sign, then digits,
// nothing else); anything else, including an empty string or overflow, gives nothing.
std::optional<int> ParseInt32(std::string_view text);

// True for a plain name: one or more letters, digits, '-' or '_'. Names that come from
// data and become parts of a file path must be plain.
bool IsPlainName(std::string_view name);

} // namespace engine
