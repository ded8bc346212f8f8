#include "engine/scene/Layers.h"

namespace engine {

std::array<std::string, 32>& Layers::Table() {
    static std::array<std::string, 32> table = [] {
        std::array<std::string, 32> t;
        t[0] = "Default";
        return t;
    }();
    return table;
}

void Layers::Define(int index, std::string name) {
    if (index >= 0 && index < 32) Table()[index] = std::move(name);
}

int Layers::NameToLayer(std::string_view name) {
    if (name.empty()) return -1;
    const auto& t = Table();
    for (int i = 0; i < 32; ++i)
        if (t[i] == name) return i;
    return -1;
}

const std::string& Layers::LayerToName(int index) {
    static const std::string none;
    return index >= 0 && index < 32 ? Table()[index] : none;
}

} // namespace engine
