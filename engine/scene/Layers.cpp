/*
 * Keeps the layer names in one table, built on first use, and looks them up in both directions.
 */
#include "engine/scene/Layers.h"

#include "engine/base/Log.h"
#include "engine/base/Text.h"

namespace engine {

std::array<std::string, Layers::kCount>& Layers::Table() {
    static std::array<std::string, kCount> table = [] {
        std::array<std::string, kCount> t;
        t[0] = "Default";
        return t;
    }();
    return table;
}

void Layers::Define(int index, std::string name) {
    if (!IsValid(index)) {
        Log::Error(Cat("Layers::Define: layer ", index, " (\"", name, "\") is outside 0..", kMax));
        return;
    }
    Table()[index] = std::move(name);
}

int Layers::NameToLayer(std::string_view name) {
    // Undefined layers have empty names, so an empty search would otherwise match one of them.
    if (name.empty()) return -1;
    const auto& t = Table();
    for (int i = 0; i < kCount; ++i)
        if (t[i] == name) return i;
    return -1;
}

const std::string& Layers::LayerToName(int index) {
    // Static, so the returned reference outlives the call.
    static const std::string none;
    return IsValid(index) ? Table()[index] : none;
}

} // namespace engine
