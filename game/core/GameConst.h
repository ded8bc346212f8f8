#pragma once
// Compiled-in constants the whole game agrees on: the skin catalogue, the brick-style
// count, the starting items and the prop ids (0 means no prop wherever one is stored).
#include <array>
#include <string>

class GameConst {
public:
    GameConst() = delete;

    static constexpr int SkinDefault = 0;
    static constexpr int SkinTotalCount = 24;
    // Resource name of each skin, by skin id; the model is loaded from "character/" + name.
    static const std::array<std::string, SkinTotalCount> SkinNames;

    static constexpr int BrickDefault = 0;
    static constexpr int BrickTotalCount = 24;

    static constexpr int PropShoes = 1;
    static constexpr int PropCloud = 2;
    static constexpr int PropBrickBuff = 3;
};
