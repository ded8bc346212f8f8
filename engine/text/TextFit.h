#pragma once
// Fits a text into a box before it is laid out, so a label never runs out of its rectangle:
// with wrapping, lines break at spaces (inside a word only when the word alone is wider than
// the box, and between any two characters of scripts written without spaces); lines beyond
// the box's height are dropped, and the last line kept, or any line too wide when not
// wrapping, is cut short and ends in an ellipsis "…". Text that fits comes back unchanged.
//
//   std::string shown = FitText(font, name, {.pixelSize = 40, .box = {6.0f, 1.0f}});
#include <string>
#include <string_view>

#include "engine/base/MathTypes.h"

namespace engine {

class Font;

struct TextFitRules {
    int pixelSize = 40;
    float lineSpacing = 1.0f;
    Vec2 box{0.0f};  // width and height in line heights
    bool wrap = false;
    // Shorten a line by its start instead ("…end of it"): a field being typed into shows
    // where the typing is.
    bool keepEnd = false;
};

inline constexpr std::string_view kEllipsis = "\u2026";

std::string FitText(Font& font, std::string_view text, const TextFitRules& rules);

} // namespace engine
