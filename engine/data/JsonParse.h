#pragma once
// The one way the game turns JSON text into a document. The library's own parse throws
// several kinds of exception (a syntax error, a number beyond a double's range) and nests
// without a bound; this path never throws anything but LoadError, refuses documents nested
// deeper than kMaxJsonDepth (so nothing that walks a document recursively can run out of
// stack), and names the place of a fault as a path into the document ("/objects/0/position/0").
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

using Json = nlohmann::json;

// Arrays and objects inside each other; the shipped files use about 20.
inline constexpr int kMaxJsonDepth = 256;

struct JsonFault {
    std::string where;   // path of the value being read when the fault came ("" for the top)
    std::string problem; // what was wrong
};

// True when a float holds the number; one beyond a float's range would read as infinity.
inline bool FitsFloat(double value) { return std::abs(value) <= double(std::numeric_limits<float>::max()); }

// The document, or nothing with `fault` filled in.
std::optional<Json> ParseJson(std::string_view text, JsonFault& fault);

// The document; a fault throws LoadError naming `file`.
Json ParseJsonFile(std::string_view text, const std::string& file);

} // namespace engine
