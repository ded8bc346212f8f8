#include "game/core/StaticNameMgr.h"

#include "engine/base/Log.h"
#include "engine/base/Text.h"
#include "game/core/StaticDataHelper.h"

void StaticNameMgr::Init(std::function<void()> action) {
    dict.clear();
    StaticDataHelper::ReadFile<StaticName>("NameConfig.json", [this](std::vector<StaticName> records) {
        for (auto& record : records) {
            // The first record of an id wins; a later one is a data mistake, not a rename.
            if (dict.contains(record.id)) {
                engine::Log::Error(engine::Cat("StaticNameMgr: NameConfig.json has id ", record.id,
                                               " more than once; skipped \"", record.name, "\""));
                continue;
            }
            const int id = record.id;
            dict.emplace(id, std::move(record));
        }
    });
    // Run here rather than inside the read's callback so that no failure path of the read
    // can skip it.
    if (action) action();
}

const StaticName* StaticNameMgr::GetById(int id) const {
    const auto it = dict.find(id);
    return it == dict.end() ? nullptr : &it->second;
}

int StaticNameMgr::GetTotal() const { return static_cast<int>(dict.size()); }
