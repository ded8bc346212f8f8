#pragma once
// The player's collection (owned skins and brick styles, the ones in use) and the choice
// of the next level's scene. The lists live here for the whole process; every change is
// written through to the progress store at once.
#include <string>
#include <vector>

#include "game/core/SingletonProvider.h"

class Global : public SingletonProvider<Global> {
public:
    // Set by the race controller once it has run Init; Init itself leaves it alone.
    bool isInit = false;

private:
    // Owned ids in acquisition order. Replaced, never changed in place, so a copy handed
    // out stays a consistent snapshot.
    std::vector<int> _ownSkinValues;

public:
    int curSkin = 0;

private:
    std::vector<int> _ownBrickValues;

public:
    int curBrick = 0;

    // Loads the collection from the store and puts a current id that is not owned back to
    // the default (with an error in the log).
    void Init();

    bool IsOwnSkin(int skin) const;
    bool IsOwnBrick(int brick) const;
    int OwnSkinCount() const;
    int OwnBrickCount() const;
    std::vector<int> OwnSkins() const { return _ownSkinValues; }
    std::vector<int> OwnBricks() const { return _ownBrickValues; }

    // Add one item; false (logged) for an id out of range or already owned. They take no
    // coins and do not change the item in use.
    bool BuySkin(int skinId);
    bool BuyBrick(int brickId);
    // Make an owned item the one in use; an item not owned is refused with an error.
    void UseSkin(int skinId);
    void UseBrick(int brickId);

    // Coin price of a store draw while `count` items of that kind are owned.
    int DrawCoinTake(int count) const;

    // Scene for the level under "LevelId": "1" to "5" in order, then a fixed pseudo-random
    // pick of "6" to "25" that depends on the level id alone.
    std::string GetNextLevelSceneName() const;
    // The scene of level `levelId` by that rule.
    static std::string LevelSceneName(int levelId);
};
