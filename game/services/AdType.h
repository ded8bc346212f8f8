#pragma once

// The ad slots: one interstitial and four rewarded purposes. A rewarded type's slot index is
// its value minus 1.
enum class AdType : int {
    FullScreen = 0,   // interstitial, after a level
    RewardDraw = 1,   // store: a free draw
    RewardSkill = 2,  // start screen: a starting prop
    RewardRevive = 3, // revive screen
    RewardTreble = 4, // results screen: trebled coins
};

const char* AdTypeName(AdType type);
