#pragma once
// Names of the object layers (0 to Layers::kCount - 1). Physics filters by layer masks, one
// bit per layer; files may name layers. The engine names only layer 0 ("Default"); the game
// defines the rest at start-up. Layers::IsValid is the one test of a layer index that comes
// from outside (scene files, GameObject::SetLayer, Define, the collision matrix); a bad one is
// refused with an error.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class Layers {
public:
    // Layer indices run from 0 to kCount - 1 (kMax).
    static constexpr int kCount = 32;
    static constexpr int kMax = kCount - 1;
    static_assert(kCount <= 32, "a layer mask holds one bit per layer in 32 bits");
    static constexpr bool IsValid(int index) { return index >= 0 && index < kCount; }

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
    static std::array<std::string, kCount>& Table();
};

} // namespace engine
