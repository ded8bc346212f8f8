#pragma once
// The little UTF-8 handling text needs: count code points, drop the last one, take typed
// text apart without ever splitting a character, and read code points one by one.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::utf8 {

// Number of code points; a stray byte that starts no valid sequence counts as one.
std::size_t Length(std::string_view text);
// Removes the last code point (all of its bytes); false when the text was empty.
bool PopBack(std::string& text);
// The valid code points of `text`, each as its own byte string. Malformed bytes are left
// out, so what comes back can be appended safely.
std::vector<std::string_view> Split(std::string_view text);
// The code point that starts at text[pos], moving pos past it. A byte that starts no valid
// sequence gives nothing and moves pos by one, so each stray byte is met exactly once.
std::optional<char32_t> Next(std::string_view text, std::size_t& pos);

} // namespace engine::utf8
