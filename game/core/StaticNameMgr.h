#pragma once
// The robot name table, loaded once at boot from "NameConfig.json". Robots look names up
// under the consecutive ids 1000, 1001, ... (1000 + GetTotal() - 1).
#include <functional>
#include <unordered_map>

#include "game/core/SingletonProvider.h"
#include "game/core/StaticName.h"

class StaticNameMgr : public SingletonProvider<StaticNameMgr> {
public:
    std::unordered_map<int, StaticName> dict;

    // Loads the table (replacing what was loaded before), then runs `action`. The boot's
    // level loading is that action, so it runs in every case, also when the file is
    // missing or damaged (the table is then empty or partial, with errors in the log).
    void Init(std::function<void()> action);

    // The record with `id`, or nullptr when there is none.
    const StaticName* GetById(int id) const;
    int GetTotal() const;
};
