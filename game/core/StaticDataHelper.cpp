/*
 * Finds the table folder, reads a table's text and checks its shape before records are built from
 * it. ReadFile in the header sets the folder, then calls LoadText and, if that gives text, reaches
 * ParseItems through FromJson. A failure in either step is logged here and leaves the caller with
 * an empty table.
 */
#include "game/core/StaticDataHelper.h"

#include "engine/base/AssetReader.h"
#include "engine/data/JsonParse.h"
#include "engine/data/LoadError.h"

using engine::Cat;
using engine::Log;

std::optional<std::string> StaticDataHelper::StaticDataFilePath;

void StaticDataHelper::SetPath() {
    StaticDataFilePath = engine::AssetReader::Shared().Root() + "/StaticData/";
    Log::Info("File Path:" + *StaticDataFilePath);
}

void StaticDataHelper::ResetPath() { StaticDataFilePath.reset(); }

std::optional<std::string> StaticDataHelper::LoadText(const std::string& jsonName, const std::string& fullPath) {
    // Table names come from code, but a name that could leave the folder is refused anyway.
    if (!engine::AssetReader::IsSafeRelativePath(jsonName)) {
        Log::Error(Cat("StaticDataHelper: not a safe table name: \"", jsonName, "\"; using an empty table"));
        return std::nullopt;
    }
    std::string error;
    auto text = engine::AssetReader::ReadFile(fullPath, &error);
    if (!text) Log::Error(Cat("StaticDataHelper: ", error, "; using an empty table"));
    return text;
}

bool StaticDataHelper::ParseItems(const std::string& json, const std::string& source, nlohmann::json& items) {
    // The result is false in every case, so a check can log and leave in one statement.
    auto fail = [&](const std::string& what) {
        Log::Error(Cat("StaticDataHelper: ", source, ": ", what, "; using an empty table"));
        return false;
    };
    engine::JsonFault fault;
    auto parsed = engine::ParseJson(json, fault);
    if (!parsed) return fail(Cat("not valid JSON", fault.where.empty() ? "" : " at " + engine::ShownPath(fault.where), ": ", fault.problem));
    nlohmann::json& root = *parsed;
    if (!root.is_object()) return fail("the top level is not an object");
    const auto it = root.find("Items");
    if (it == root.end()) return fail("there is no \"Items\" member");
    if (!it->is_array()) return fail("\"Items\" is not an array");
    // One item that is not an object rejects the whole table, whereas a record that fails its own
    // mapping is skipped alone by FromJson.
    for (std::size_t i = 0; i < it->size(); ++i)
        if (!(*it)[i].is_object()) return fail(Cat("Items[", i, "] is not an object"));
    // Reached only after the checks pass, so a failure leaves items untouched; moving spares a
    // copy of the array.
    items = std::move(*it);
    return true;
}
