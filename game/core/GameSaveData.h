#pragma once
// The only code that touches the preferences store. Every call is one store access: no
// caching here (Global keeps the owned collection in memory). The keys and encodings are
// the save format, so a store written by one build must read back in the next.
#include <string>
#include <vector>

namespace GameSaveData {

// Progress: level, coins, name, owned and current items, draw and reward counters.
class PlayerSaver {
public:
    PlayerSaver() = delete;

    static std::string GetName();
    static void SetName(const std::string& name);

    // The level to play, at least 1: a stored number below that reads as 1 (and is reported
    // once) but stays stored until a level is passed.
    static int GetLevelId();
    static void SetLevelId(int combatId);
    // A level passed: the next one after GetLevelId(), holding at the largest int.
    static void RaiseLevelId();

    static int GetCoin();
    static void SetCoin(int coin);
    // Adds `amount` to the balance, holding at the ends of the int range.
    static void AddCoin(int amount);

    // Id lists are stored as "0|5|12"; the empty list as "".
    static std::vector<int> GetSkins();
    static void SetSkins(const std::vector<int>& skins);
    static int GetCurSkin();
    static void SetCurSkin(int skin);

    static std::vector<int> GetBricks();
    static void SetBricks(const std::vector<int>& bricks);
    static int GetCurBrick();
    static void SetCurBrick(int skin);

    static int GetAdDraw();
    static void SetAdDraw(int count);
    static int GetAdBalanceAward();
    static void SetAdBalanceAward(int count);
    static int GetCoinBuySkin();
    static void SetCoinBuySkin(int count);
    static int GetCoinBuyBrick();
    static void SetCoinBuyBrick(int count);
    static int GetCoinBuy();
    static void SetCoinBuy(int count);

    // Reserved keys: nothing in the game reads or writes them, but the names stay taken.
    static int GetCoinLevel();
    static void SetCoinLevel(int coinLevel);
    static int GetBalanceLevel();
    static void SetBalanceLevel(int balanceLevel);
    static int GetScore();
    static void SetScore(int score);
};

// Device settings; a flag is stored as 1 or 0 and any value above 0 reads as on.
class SettingSaver {
public:
    SettingSaver() = delete;

    static bool IsAudioOpen();
    static void SetAudioOpen(bool open);
    static bool IsVibrateOpen();
    static void SetVibrateOpen(bool open);
};

} // namespace GameSaveData
