#include "game/screens/GameUI.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "game/core/GameSaveData.h"
#include "game/core/SaturatingAdd.h"
#include "game/race/GameMgr.h"
#include "game/racers/Player.h"
#include "game/racers/Role.h"
#include "game/screens/Util.h"

using GameSaveData::PlayerSaver;

namespace {

constexpr std::size_t kRankRows = 3; // leaders shown; the player's own row comes after them

template <class T>
void SetShown(const engine::Handle<T>& widget, bool shown) {
    if (T* w = widget.Get()) w->gameObject().SetActive(shown);
}

void SetText(const engine::Handle<engine::Text>& label, std::string text) {
    if (engine::Text* t = label.Get()) t->text = std::move(text);
}

template <class T>
engine::Handle<T> At(const std::vector<engine::Handle<T>>& list, std::size_t i) {
    return i < list.size() ? list[i] : engine::Handle<T>();
}

} // namespace

void GameUI::Start() {
    _coinCount = PlayerSaver::GetCoin();
    SetText(coinTxt, std::to_string(_coinCount));
    HideGameRank();
}

void GameUI::ShowPeople() {
    // Counted from the grid, not from the racers' alive flags: those are set on a racer's
    // first frame, after the spawn that refreshes this label.
    if (GameMgr* mgr = GameMgr::Instance.Get()) SetText(peopleTxt, std::to_string(mgr->GetRacerCount()));
}

void GameUI::ShowCoin() {
    _coinCount = PlayerSaver::GetCoin();
    SetText(coinTxt, Util::ShortNum(_coinCount));
}

void GameUI::UpdateCoin(int count) {
    _coinCount = std::min(SaturatingAdd(_coinCount, count), PlayerSaver::GetCoin());
    SetText(coinTxt, std::to_string(_coinCount));
}

void GameUI::ShowScore() {
    GameMgr* mgr = GameMgr::Instance.Get();
    Player* player = mgr ? mgr->player.Get() : nullptr;
    if (!player) return;
    SetText(scoreTxt, "分数:" + std::to_string(player->score));
}

void GameUI::ShowGameRank() {
    if (engine::GameObject* node = rankNode.Get()) node->SetActive(true);
}

void GameUI::HideGameRank() {
    if (engine::GameObject* node = rankNode.Get()) node->SetActive(false);
}

void GameUI::Update() {
    engine::GameObject* node = rankNode.Get();
    GameMgr* mgr = GameMgr::Instance.Get();
    if (!node || !node->ActiveSelf() || !mgr || mgr->gameState != GameState::Play) return;

    SortRank();
    const auto& ranks = mgr->roleRanks;
    const Role* player = mgr->player.Get();
    // A short field (a grid of fewer than three slots) leaves its empty rows hidden.
    for (std::size_t i = 0; i < kRankRows; ++i) {
        if (i < ranks.size()) {
            const Role* r = ranks[i].Get();
            ShowRankRow(i, r, r && r == player);
        } else {
            HideRankRow(i);
        }
    }

    int p = -1;
    for (std::size_t i = 0; i < ranks.size(); ++i)
        if (player && ranks[i].Get() == player) {
            p = int(i);
            break;
        }
    const std::string place = std::to_string(p + 1);
    SetText(myRankTxt, p <= 2 ? "#" + place : place);
    SetText(At(rankNames, kRankRows), player ? player->roleName : std::string());
    SetText(At(rankCoins, kRankRows), std::string());
}

void GameUI::ShowRankRow(std::size_t row, const Role* role, bool isPlayer) {
    SetShown(At(myRankBgs, row), isPlayer);
    SetShown(At(otherRankBgs, row), !isPlayer);
    SetShown(At(rankNames, row), true);
    SetShown(At(rankCoins, row), true);
    SetText(At(rankNames, row), role ? role->roleName : std::string());
    SetText(At(rankCoins, row), std::string());
}

void GameUI::HideRankRow(std::size_t row) {
    SetShown(At(myRankBgs, row), false);
    SetShown(At(otherRankBgs, row), false);
    SetShown(At(rankNames, row), false);
    SetShown(At(rankCoins, row), false);
}

bool GameUI::Compare(const Role* a, const Role* b) const {
    // A racer whose object is gone sinks below every live one.
    if (!a || !b) return a && !b;
    const bool aDone = a->rank >= 1, bDone = b->rank >= 1;
    if (aDone != bDone) return aDone;
    if (aDone) return a->rank < b->rank;
    return a->disEnd < b->disEnd;
}

void GameUI::SortRank() {
    GameMgr* mgr = GameMgr::Instance.Get();
    if (!mgr) return;
    auto& ranks = mgr->roleRanks;
    const std::size_t n = ranks.size();
    // Exchange sort, as few racers as a start grid holds; not stable, and need not be.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if (Compare(ranks[j].Get(), ranks[i].Get())) std::swap(ranks[i], ranks[j]);
}
