#include "engine/text/TextFit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/base/Utf8.h"
#include "engine/text/Font.h"

namespace engine {
namespace {

// Scripts written without spaces between words (CJK, kana, Hangul and the full-width forms):
// a line may break before or after any of their characters.
bool BreaksAnywhere(char32_t c) { return (c >= 0x2E80 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF); }

struct Measure {
    Font& font;
    const TextFitRules& rules;
    float Width(std::string_view line) const { return font.Layout(line, rules.pixelSize, 1.0f, 0.0f).size.x; }
    bool Fits(std::string_view line) const { return Width(line) <= rules.box.x + 1e-4f; }
};

// The longest start of `line` that fits with an ellipsis after it, ellipsis included (or,
// keeping the end, the longest end with an ellipsis before it).
std::string Shorten(const Measure& m, std::string_view line) {
    const std::vector<std::string_view> chars = utf8::Split(line);
    const bool keepEnd = m.rules.keepEnd;
    auto part = [&](std::size_t n) {
        std::string s;
        for (std::size_t i = keepEnd ? chars.size() - n : 0; i < (keepEnd ? chars.size() : n); ++i) s += chars[i];
        return s;
    };
    auto shown = [&](std::size_t n) {
        return keepEnd ? std::string(kEllipsis) + part(n) : part(n) + std::string(kEllipsis);
    };
    // Binary search on the number of characters kept: a 1,000-character name costs a dozen
    // layouts, not a thousand.
    std::size_t lo = 0, hi = chars.size();
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (m.Fits(shown(mid))) lo = mid;
        else hi = mid - 1;
    }
    if (keepEnd) return shown(lo);
    std::string kept = part(lo);
    while (!kept.empty() && kept.back() == ' ') kept.pop_back();
    return kept + std::string(kEllipsis);
}

// One paragraph broken into lines no wider than the box.
void Wrap(const Measure& m, std::string_view paragraph, std::vector<std::string>& lines) {
    std::string line;
    std::size_t breakAt = std::string::npos; // byte in `line` where it may break
    bool breakDropsSpace = false;
    std::size_t pos = 0;
    while (pos < paragraph.size()) {
        const std::size_t start = pos;
        const char32_t c = utf8::Next(paragraph, pos).value_or(0xFFFD);
        const std::string_view ch = paragraph.substr(start, pos - start);
        if (c == ' ') {
            breakAt = line.size();
            breakDropsSpace = true;
        } else if (BreaksAnywhere(c) && !line.empty()) {
            breakAt = line.size();
            breakDropsSpace = false;
        }
        std::string candidate = line;
        candidate += ch;
        if (line.empty() || m.Fits(candidate)) {
            line = std::move(candidate);
            if (BreaksAnywhere(c)) breakAt = line.size(), breakDropsSpace = false;
            continue;
        }
        if (c == ' ') { // the space it breaks at starts no line
            lines.push_back(line);
            line.clear();
            breakAt = std::string::npos;
            continue;
        }
        if (breakAt != std::string::npos && breakAt > 0) {
            lines.push_back(line.substr(0, breakAt));
            line = line.substr(breakAt + (breakDropsSpace ? 1 : 0));
        } else {
            lines.push_back(line); // a word wider than the box breaks where it must
            line.clear();
        }
        breakAt = std::string::npos;
        line += ch;
    }
    lines.push_back(line);
}

} // namespace

std::string FitText(Font& font, std::string_view text, const TextFitRules& rules) {
    if (!font.IsLoaded() || text.empty()) return std::string(text);
    const Measure m{font, rules};
    std::vector<std::string> lines;
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        const std::string_view paragraph = text.substr(start, end == std::string_view::npos ? end : end - start);
        if (rules.wrap) Wrap(m, paragraph, lines);
        else lines.emplace_back(paragraph);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    // Lines that fit the height: the first always shows, so a label too short for its font
    // still says something.
    const float step = font.Layout("\n", rules.pixelSize, rules.lineSpacing, 0).size.y - 1.0f;
    const std::size_t room =
        step > 0 ? std::size_t(std::max(0.0f, std::floor((rules.box.y - 1.0f) / step + 1e-3f))) + 1 : lines.size();
    const bool cutLines = lines.size() > room;
    if (cutLines) lines.resize(room);
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool last = i + 1 == lines.size();
        // The last line kept says that more follows even where it fits.
        out += (last && cutLines) || !m.Fits(lines[i]) ? Shorten(m, lines[i]) : lines[i];
        if (!last) out += '\n';
    }
    return out;
}

} // namespace engine
