#pragma once
// The race HUD: coin balance, racer count, score and, once the race is in play, a live
// ranking of the three leaders plus the player's own position. It keeps no race state of
// its own besides the coin figure on display; everything else is read from the race
// controller when it is told to refresh, or every frame for the ranking.
#include <cstddef>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Handle.h"

namespace engine {
class Image;
class Text;
} // namespace engine

class Role;

namespace rank_sort {
// A racer's place in the ranking, resolved once per sort (see GameUI.cpp).
struct Key {
    int group = 2; // 0 finished, 1 racing, 2 gone
    double value = 0;
    std::size_t index = 0; // into the list being sorted
};
} // namespace rank_sort

class GameUI : public engine::Component {
public:
    // Its name on the screen stack and of its template "ui/GameUI".
    static constexpr const char* kScreenName = "GameUI";

    engine::Handle<engine::Image> coinImg;
    engine::Handle<engine::Text> coinTxt;
    engine::Handle<engine::Text> peopleTxt;
    engine::Handle<engine::Text> scoreTxt;
    engine::Handle<engine::GameObject> timerCountDown; // shown and hidden by the race controller
    engine::Handle<engine::GameObject> readyObj;       // shown and hidden by the race controller
    engine::Handle<engine::GameObject> rankNode;       // the live ranking panel
    // Per ranking row i (0..2): the background in the player's colour and the other one.
    std::vector<engine::Handle<engine::Image>> myRankBgs;
    std::vector<engine::Handle<engine::Image>> otherRankBgs;
    // Rows 0..2 are the leaders, element 3 is the player's own row.
    std::vector<engine::Handle<engine::Text>> rankNames;
    std::vector<engine::Handle<engine::Text>> rankCoins;
    engine::Handle<engine::Text> myRankTxt;

    void Start() override;
    void Update() override;

    // Racers alive now (the newest spawn is not counted until its first frame).
    void ShowPeople();
    // The saved balance in short form ("12.3K"), after a store purchase.
    void ShowCoin();
    // Adds `count` to the figure on display, never past the saved balance.
    void UpdateCoin(int count);
    void ShowScore();
    void ShowGameRank();
    void HideGameRank();

private:
    void SortRank();
    void ShowRankRow(std::size_t row, const Role* role, bool isPlayer);
    void HideRankRow(std::size_t row);

    int _coinCount = 0;
    // The rank sort's room, kept from frame to frame so that sorting allocates nothing.
    std::vector<rank_sort::Key> _rankKeys;
    std::vector<std::size_t> _rankTree;
    std::vector<engine::Handle<Role>> _rankSorted;
};
