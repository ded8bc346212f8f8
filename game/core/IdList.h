#pragma once
// Owned-item id lists as the progress store keeps them: "0|5|12", the empty list as "".
#include <optional>
#include <string>
#include <string_view>
#include <vector>

std::string EncodeIdList(const std::vector<int>& ids);

// Every piece between '|' must be a whole int32; an empty piece is damage too, except that
// the empty text as a whole is the empty list. Damaged text gives nothing.
std::optional<std::vector<int>> ParseIdList(std::string_view text);
