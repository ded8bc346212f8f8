#pragma once
// A quick reader for the documents the game ships: well-formed JSON whose strings hold no
// \u escapes. It gives the very document the library's parser gives (the same keys, values
// and number kinds, a later duplicate key replacing an earlier one), or nothing when the
// text holds anything it does not read: a fault, a \u escape, a number a 64-bit integer or
// a double cannot hold, nesting deeper than kMaxJsonDepth. ParseJson then reads the text
// with the library's parser, which names any fault.
#include <optional>
#include <string_view>

#include "engine/data/JsonParse.h"

namespace engine {

std::optional<Json> ReadPlainJson(std::string_view text);

} // namespace engine
