#pragma once
// One record of the robot name table "NameConfig.json".
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

struct StaticName {
    int id = 0;
    std::string name;

    // Maps one "Items" element (already known to be an object). Members it does not declare
    // are ignored, a missing one keeps its zero value and a null name reads as empty; a
    // member of the wrong type rejects the record, with the reason in `error`.
    static bool FromJsonObject(const nlohmann::json& item, StaticName& out, std::string& error) {
        if (const auto it = item.find("id"); it != item.end()) {
            const bool fits = it->is_number_unsigned() ? it->get<std::uint64_t>() <= INT32_MAX
                              : it->is_number_integer()
                                  ? it->get<std::int64_t>() >= INT32_MIN && it->get<std::int64_t>() <= INT32_MAX
                                  : false;
            if (!fits) {
                error = "\"id\" is not a 32-bit integer: " + it->dump();
                return false;
            }
            out.id = it->get<int>();
        }
        if (const auto it = item.find("name"); it != item.end() && !it->is_null()) {
            if (!it->is_string()) {
                error = "\"name\" is not a string: " + it->dump();
                return false;
            }
            out.name = it->get<std::string>();
        }
        return true;
    }
};
