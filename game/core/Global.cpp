/*
 * Keeps the owned and current skins and bricks in memory and writes each accepted change through
 * to PlayerSaver. Init loads that state and has to run before ownership is asked about or changed,
 * since buying saves the whole list held in memory. The rest is arithmetic: the price of a coin
 * draw and the scene that a level number plays in.
 */
#include "game/core/Global.h"

#include <algorithm>
#include <cstdint>

#include "engine/base/Log.h"
#include "engine/base/Text.h"
#include "game/core/GameConst.h"
#include "game/core/GameSaveData.h"
#include "game/core/SubtractiveRandom.h"

using engine::Cat;
using engine::Log;
using GameSaveData::PlayerSaver;

namespace {

bool Contains(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// Shared rules of BuySkin and BuyBrick; `store` writes the new list under its key.
bool Buy(std::vector<int>& owned, int id, int total, const char* badIdMessage, const char* duplicateMessage,
         void (*store)(const std::vector<int>&)) {
    // Valid ids run from 0 to total - 1, so with a total of 24 the last one is 23.
    if (id < 0 || id >= total) {
        Log::Error(Cat(badIdMessage, id));
        return false;
    }
    if (Contains(owned, id)) {
        Log::Error(Cat(duplicateMessage, id));
        return false;
    }
    std::vector<int> next = owned;
    next.push_back(id);
    // Memory is updated first, and store then receives the full list, not just the new id. No
    // coins are taken here.
    owned = std::move(next);
    store(owned);
    return true;
}

} // namespace

void Global::Init() {
    _ownSkinValues = PlayerSaver::GetSkins();
    curSkin = PlayerSaver::GetCurSkin();
    // A current skin outside the owned list is replaced in the store as well as in memory: with 0
    // and 5 owned and 7 current, 0 is saved. Bricks follow the same rule below.
    if (!Contains(_ownSkinValues, curSkin)) {
        Log::Error(Cat("Global 不拥有当前皮肤：", curSkin));
        PlayerSaver::SetCurSkin(GameConst::SkinDefault);
        curSkin = GameConst::SkinDefault;
    }

    _ownBrickValues = PlayerSaver::GetBricks();
    curBrick = PlayerSaver::GetCurBrick();
    if (!Contains(_ownBrickValues, curBrick)) {
        Log::Error(Cat("Global 不拥有当前砖块：", curBrick));
        PlayerSaver::SetCurBrick(GameConst::BrickDefault);
        curBrick = GameConst::BrickDefault;
    }
}

bool Global::IsOwnSkin(int skin) const { return Contains(_ownSkinValues, skin); }
bool Global::IsOwnBrick(int brick) const { return Contains(_ownBrickValues, brick); }
int Global::OwnSkinCount() const { return static_cast<int>(_ownSkinValues.size()); }
int Global::OwnBrickCount() const { return static_cast<int>(_ownBrickValues.size()); }

bool Global::BuySkin(int skinId) {
    return Buy(_ownSkinValues, skinId, GameConst::SkinTotalCount, "错误皮肤ID:", "重复添加皮肤:",
               &PlayerSaver::SetSkins);
}

bool Global::BuyBrick(int brickId) {
    return Buy(_ownBrickValues, brickId, GameConst::BrickTotalCount, "错误砖块ID:", "重复添加砖块:",
               &PlayerSaver::SetBricks);
}

void Global::UseSkin(int skinId) {
    // A refusal leaves both the current skin and its saved value as they were.
    if (!IsOwnSkin(skinId)) {
        Log::Error(Cat("不拥有此皮肤：", skinId));
        return;
    }
    curSkin = skinId;
    PlayerSaver::SetCurSkin(skinId);
}

void Global::UseBrick(int brickId) {
    if (!IsOwnBrick(brickId)) {
        Log::Error(Cat("不拥有此砖块：", brickId));
        return;
    }
    curBrick = brickId;
    PlayerSaver::SetCurBrick(brickId);
}

int Global::DrawCoinTake(int count) const {
    // Widened so that no count can overflow; real counts stay within 0..24.
    const std::int64_t price = std::min<std::int64_t>(std::int64_t{count} * 500 - 200, 5000);
    // The cap already bounds the top; this bounds very negative counts so that the cast stays in
    // range.
    return static_cast<int>(std::max<std::int64_t>(price, INT32_MIN));
}

std::string Global::GetNextLevelSceneName() const {
    // Already corrected to at least 1, so a stored 0 leads to scene "1".
    const int levelId = PlayerSaver::GetLevelId();
    Log::Info(Cat("当前的关卡是:", levelId));
    return LevelSceneName(levelId);
}

std::string Global::LevelSceneName(int levelId) {
    // Levels 1 to 5 have scenes of their own number; later levels share scenes 6 to 25.
    if (levelId < 6) return std::to_string(levelId);
    // The product wraps like 32-bit two's complement (negative from level 2175 on).
    const auto seed = static_cast<std::int32_t>(static_cast<std::uint32_t>(levelId) * 987654u);
    SubtractiveRandom random(seed);
    // A fresh generator seeded from the level alone carries nothing over between calls. A draw of
    // 47 leaves 7 and gives scene "13".
    return std::to_string(random.Next() % 20 + 6);
}
