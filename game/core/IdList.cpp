/*
 * Converts owned-id lists to and from their stored text, one decimal number per id with bars
 * between.
 */
#include "game/core/IdList.h"

#include "engine/base/Text.h"

std::string EncodeIdList(const std::vector<int>& ids) {
    std::string text;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (i) text += '|';
        text += std::to_string(ids[i]);
    }
    return text;
}

std::optional<std::vector<int>> ParseIdList(std::string_view text) {
    std::vector<int> ids;
    if (text.empty()) return ids;
    for (;;) {
        const std::size_t bar = text.find('|');
        const auto id = engine::ParseInt32(text.substr(0, bar));
        if (!id) return std::nullopt;
        ids.push_back(*id);
        // The last piece has no bar after it, so "5|" still tries an empty piece and fails.
        if (bar == std::string_view::npos) return ids;
        text.remove_prefix(bar + 1);
    }
}
