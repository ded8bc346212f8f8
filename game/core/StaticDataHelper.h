#pragma once
// Reader of the static data tables shipped in the packaged assets under "StaticData/".
// A table file is one object {"Items": [ {...}, ... ]}. Reading blocks until the file is
// in, so the boot can carry on in the same frame. Failures are logged and never stop the
// caller: a file that cannot be used gives an empty array, a bad record is skipped.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/base/Log.h"
#include "engine/base/Text.h"

class StaticDataHelper {
public:
    // Folder of the tables, ending in '/'; unset until first needed.
    static std::optional<std::string> StaticDataFilePath;

    // Reads `jsonName` and hands its records to `action` (which may be empty) before
    // returning. T provides static bool FromJsonObject(const json&, T&, std::string& error).
    template <class T>
    static void ReadFile(const std::string& jsonName, const std::function<void(std::vector<T>)>& action) {
        if (!StaticDataFilePath) SetPath();
        const std::string fullPath = *StaticDataFilePath + jsonName;
        std::vector<T> records;
        if (const auto text = LoadText(jsonName, fullPath)) records = FromJson<T>(*text, fullPath);
        if (action) action(std::move(records));
    }

    // The records of a table's text; `source` names it in error lines.
    template <class T>
    static std::vector<T> FromJson(const std::string& json, const std::string& source) {
        std::vector<T> records;
        nlohmann::json items;
        if (!ParseItems(json, source, items)) return records;
        records.reserve(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            T record{};
            std::string error;
            if (T::FromJsonObject(items[i], record, error))
                records.push_back(std::move(record));
            else
                engine::Log::Error(engine::Cat("StaticDataHelper: ", source, ": skipped Items[", i, "]: ", error));
        }
        return records;
    }

    // Points StaticDataFilePath at the packaged assets' "StaticData/" folder and logs it.
    static void SetPath();
    // Forgets the folder so the next read follows the current asset root.
    static void ResetPath();

private:
    // The file's text, or nothing with the error logged.
    static std::optional<std::string> LoadText(const std::string& jsonName, const std::string& fullPath);
    // Puts the "Items" array into `items` once the text has the table shape (every item an
    // object); otherwise logs what was wrong and returns false.
    static bool ParseItems(const std::string& json, const std::string& source, nlohmann::json& items);
};
