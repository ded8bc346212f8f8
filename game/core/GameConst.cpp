/*
 * Fills the skin table; a name's position is its skin id, so reordering entries changes which skin
 * a saved id means.
 */
#include "game/core/GameConst.h"

const std::array<std::string, GameConst::SkinTotalCount> GameConst::SkinNames = {
    "aoteman1",  "aoteman2",  "aoteman3",  "bianfuxia1", "bianfuxia2", "bianfuxia3",
    "chaoren1",  "chaoren2",  "chaoren3",  "fczlm1",     "fczlm2",     "fczlm3",
    "fczlm4",    "fczlm5",    "fczlm6",    "qingnian1",  "qingnian2",  "qingnian3",
    "sangshi1",  "sangshi2",  "sangshi3",  "shengdanlaoren1", "shengdanlaoren2", "shengdanlaoren3",
};
