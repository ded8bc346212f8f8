#pragma once
// The results screen. What is here so far: the level it reports on and the finishing list,
// rebuilt whenever another racer arrives at its podium stand, with random robot names for
// the places nobody has reached yet. The outcome views, the progress bar, the treble-coin
// offer and the continue button join this class with their own fields.
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Handle.h"

class BalanceUI : public engine::Component {
public:
    engine::Handle<engine::GameObject> rankContainer; // parent of the list's rows
    std::string rankPfb;   // row template for another racer or an open place
    std::string myRankPfb; // row template for the player

    // Right after the push: the level number the screen reports on.
    void Init(int fromLevel);
    void UpdateShowRank();
    // A racer finished at place `rank`: drops the random name of that place and keeps the
    // remaining random names from repeating the finisher's.
    void ReplaceRandomRankName(int rank, const std::string& name);

    int CurLevelId() const { return _curLevelId; }
    const std::vector<std::string>& RandomRankNames() const { return _randRankNames; }

private:
    std::string GenRandomRank(int r);
    bool IsInRandomRank(const std::string& name) const;
    void FillRandomRankNames();
    engine::GameObject* CreateRow(const std::string& resource, int rank, const std::string& name, int coin);

    int _curLevelId = 0;
    std::vector<std::string> _randRankNames;
};
