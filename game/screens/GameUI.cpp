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
const std::string kNoText;

template <class T>
void SetShown(const engine::Handle<T>& widget, bool shown) {
    if (T* w = widget.Get()) w->gameObject().SetActive(shown);
}

// An equal text is left as it is: assigning it would change nothing.
void SetText(const engine::Handle<engine::Text>& label, const std::string& text) {
    if (engine::Text* t = label.Get())
        if (t->text != text) t->text = text;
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
    SetText(At(rankNames, kRankRows), player ? player->roleName : kNoText);
    SetText(At(rankCoins, kRankRows), kNoText);
}

void GameUI::ShowRankRow(std::size_t row, const Role* role, bool isPlayer) {
    SetShown(At(myRankBgs, row), isPlayer);
    SetShown(At(otherRankBgs, row), !isPlayer);
    SetShown(At(rankNames, row), true);
    SetShown(At(rankCoins, row), true);
    SetText(At(rankNames, row), role ? role->roleName : kNoText);
    SetText(At(rankCoins, row), kNoText);
}

void GameUI::HideRankRow(std::size_t row) {
    SetShown(At(myRankBgs, row), false);
    SetShown(At(otherRankBgs, row), false);
    SetShown(At(rankNames, row), false);
    SetShown(At(rankCoins, row), false);
}

namespace {

// A racer's place in the ranking, resolved once per sort: finished racers first by their
// rank, then those still racing by their distance to the end, then racers whose object is
// gone. `ahead` is the same order as comparing the racers themselves.
using RankKey = rank_sort::Key;

bool Ahead(const RankKey& a, const RankKey& b) { return a.group < b.group || (a.group == b.group && a.value < b.value); }

RankKey KeyOf(const Role* r, std::size_t index) {
    if (!r) return RankKey{2, 0, index};
    if (r->rank >= 1) return RankKey{0, double(r->rank), index};
    return RankKey{1, double(r->disEnd), index};
}

// A tree over the keys' places whose every node holds the place of a least key below it.
class LeastKeys {
public:
    // `room` holds the tree; its storage is reused.
    LeastKeys(const std::vector<RankKey>& keys, std::vector<std::size_t>& room) : _keys(keys), _node(room) {
        while (_leaves < keys.size()) _leaves *= 2;
        _node.assign(2 * _leaves, kNone);
        for (std::size_t i = 0; i < keys.size(); ++i) _node[_leaves + i] = i;
        for (std::size_t v = _leaves; v-- > 1;) _node[v] = Least(_node[2 * v], _node[2 * v + 1]);
    }
    // The key at this place changed.
    void Changed(std::size_t place) {
        for (std::size_t v = (_leaves + place) / 2; v >= 1; v /= 2) _node[v] = Least(_node[2 * v], _node[2 * v + 1]);
    }
    // The first place after `after` whose key is ahead of `key`, or kNone.
    std::size_t FirstAhead(std::size_t after, const RankKey& key) const { return Find(1, 0, _leaves, after + 1, key); }

    static constexpr std::size_t kNone = std::size_t(-1);

private:
    std::size_t Least(std::size_t a, std::size_t b) const {
        if (a == kNone) return b;
        if (b == kNone) return a;
        return Ahead(_keys[b], _keys[a]) ? b : a;
    }
    std::size_t Find(std::size_t v, std::size_t lo, std::size_t hi, std::size_t from, const RankKey& key) const {
        if (hi <= from || _node[v] == kNone || !Ahead(_keys[_node[v]], key)) return kNone;
        if (hi - lo == 1) return lo;
        const std::size_t mid = (lo + hi) / 2;
        const std::size_t left = Find(2 * v, lo, mid, from, key);
        return left != kNone ? left : Find(2 * v + 1, mid, hi, from, key);
    }

    const std::vector<RankKey>& _keys;
    std::size_t _leaves = 1;
    std::vector<std::size_t>& _node;
};

// The exchange sort (for each place i, each later place j in turn: swap when j's key is
// ahead of i's), visiting only the places where it swaps. Needs a total order. False when
// nothing moved.
bool SortByExchanges(std::vector<RankKey>& keys, std::vector<std::size_t>& room) {
    LeastKeys tree(keys, room);
    bool moved = false;
    for (std::size_t i = 0; i + 1 < keys.size(); ++i)
        for (std::size_t j = tree.FirstAhead(i, keys[i]); j != LeastKeys::kNone; j = tree.FirstAhead(j, keys[i])) {
            std::swap(keys[i], keys[j]);
            tree.Changed(i);
            tree.Changed(j);
            moved = true;
        }
    return moved;
}

} // namespace

void GameUI::SortRank() {
    GameMgr* mgr = GameMgr::Instance.Get();
    if (!mgr) return;
    auto& ranks = mgr->roleRanks;
    const std::size_t n = ranks.size();
    std::vector<RankKey>& keys = _rankKeys;
    keys.resize(n);
    bool ordered = true; // every key a total order (no NaN distance)
    bool inOrder = true; // no key ahead of the one before it
    for (std::size_t i = 0; i < n; ++i) {
        keys[i] = KeyOf(ranks[i].Get(), i);
        ordered = ordered && keys[i].value == keys[i].value;
        inOrder = inOrder && (i == 0 || !Ahead(keys[i], keys[i - 1]));
    }
    // With a total order, "not ahead" chains: no key ahead of the one before it means no key
    // ahead of any before it, so the sort below would swap nothing. So on most frames.
    if (ordered && inOrder) return;
    // An exchange sort, kept exactly as the ranking has always been sorted: it is not stable,
    // and which of two tied racers comes first is what it leaves. Its pass for place i swaps
    // place i with each later key ahead of the one held there, in turn; with a total order a
    // tree of least keys finds each of those swaps at once, so a pass costs its swaps only.
    if (ordered && n > 1) {
        if (!SortByExchanges(keys, _rankTree)) return;
    } else {
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = i + 1; j < n; ++j)
                if (Ahead(keys[j], keys[i])) std::swap(keys[i], keys[j]);
    }
    std::vector<engine::Handle<Role>>& sorted = _rankSorted;
    sorted.clear();
    for (const RankKey& k : keys) sorted.push_back(ranks[k.index]);
    ranks.swap(sorted); // the old list's room is kept for the next sort
}
