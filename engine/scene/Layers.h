#pragma once
// Names of the 32 object layers. Physics filters by layer masks; files may name layers.
// The engine names only layer 0 ("Default"); the game defines the rest at start-up.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class Layers {
public:
    static void Define(int index, std::string name);
    // -1 when no layer has the name.
    static int NameToLayer(std::string_view name);
    static const std::string& LayerToName(int index);
    // Mask of the named layers; unknown names are ignored.
    template <class... Names>
    static std::uint32_t GetMask(Names... names) {
        std::uint32_t mask = 0;
        for (std::string_view n : {std::string_view(names)...})
            if (int l = NameToLayer(n); l >= 0) mask |= 1u << l;
        return mask;
    }

private:
    static std::array<std::string, 32>& Table();
};

} // namespace engine
