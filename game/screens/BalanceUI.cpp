#include "game/screens/BalanceUI.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/base/Text.h"
#include "engine/scene/World.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "game/core/GameSaveData.h"
#include "game/core/SaveMoment.h"
#include "game/core/Global.h"
#include "game/core/SaturatingAdd.h"
#include "game/core/SceneMgr.h"
#include "game/race/GameMgr.h"
#include "game/racers/Robot.h"
#include "game/screens/GameUI.h"
#include "game/screens/RankView.h"
#include "game/screens/ScreenWidgets.h"
#include "game/services/AdMgr.h"
#include "game/services/AnalyticsMgr.h"
#include "game/services/AudioConst.h"
#include "game/services/AudioMgr.h"

using GameSaveData::PlayerSaver;

namespace {

constexpr std::size_t kMaxRandomNames = 10;
constexpr int kSceneKinds = 4;      // level scenes cycle through four looks
constexpr float kBarStep = 0.98f;   // percentage points of fill per frame

// "#1" to "#3" for the podium, the bare number below it.
std::string PlaceText(int place) {
    return place >= 1 && place <= 3 ? "#" + std::to_string(place) : std::to_string(place);
}

std::vector<std::string> RobotNames(const GameMgr& mgr) {
    std::vector<std::string> names;
    for (const auto& robot : mgr.robots)
        if (const Robot* r = robot.Get()) names.push_back(r->roleName);
    return names;
}

} // namespace

void BalanceUI::Init(int fromLevel) { _curLevelId = fromLevel; }

void BalanceUI::Open() {
    UIMgr* ui = UIMgr::Instance.Get();
    if (!ui) return;
    ui->Push(kScreenName);
    if (BalanceUI* results = UIMgr::FindScreen<BalanceUI>()) {
        results->Init(PlayerSaver::GetLevelId() - 1);
        results->UpdateShowRank();
    }
}

void BalanceUI::Awake() {
    if (engine::Button* treble = trebleBtn.Get()) treble->onClick.AddListener([this] { OnAdCLick(); }, this);
    if (engine::Button* ok = okBtn.Get()) ok->onClick.AddListener([this] { OnOkCLick(); }, this);
}

void BalanceUI::Start() {
    const SaveMoment opening; // the level's analytics rows are recorded in one commit
    // Scene images: the level's own look and the next one's, cycling through four.
    const int m = ((_curLevelId % kSceneKinds) + kSceneKinds) % kSceneKinds;
    const int next = m < kSceneKinds - 1 ? m + 2 : 1;
    engine::Log::Info(engine::Cat("Cur Scene:", m + 1, " Nxt Scene:", next));
    for (std::size_t k = 0; k < fromChapters.size(); ++k) screens::SetShown(fromChapters[k], int(k) == m);
    for (std::size_t k = 0; k < toChapters.size(); ++k) screens::SetShown(toChapters[k], int(k) + 1 == next);

    GameMgr* mgr = GameMgr::Instance.Get();
    const Rank* mine = mgr ? mgr->GetPlayerRank() : nullptr;
    if (!mgr || mgr->isWin) {
        screens::SetShown(winObj, true);
        screens::SetShown(loseObj, false);
        if (mine) screens::SetText(winRankText, PlaceText(mine->rank));
        AudioMgr::PlayEffect(AudioConst::AudioWin);
        // The saved level has already moved on: the one just played is one below it.
        const int played = PlayerSaver::GetLevelId() - 1;
        AnalyticsMgr::OnMissionCompleted(played);
        AnalyticsMgr::OnEvent("Level" + std::to_string(played), std::to_string(played));
    } else {
        screens::SetShown(loseObj, true);
        screens::SetShown(winObj, false);
        const int place = mine ? mine->rank : mgr->GetRoleNum();
        screens::SetText(failCoinText, std::to_string(mgr->GetCoinByRank(place)));
        AudioMgr::PlayEffect(AudioConst::AudioDie);
        AnalyticsMgr::OnMissionFailed(PlayerSaver::GetLevelId());
    }

    // Progress through the group of ten levels this one belongs to.
    const int group = _curLevelId / 10 + 1;
    _fromPercent = 0;
    _toPercent = float(std::min((_curLevelId - (group - 1) * 10 + 1) * 10, 100));
    if (engine::RectTransform* bar = proBar.Get()) {
        _barRect = bar->LayoutRect();
        _barWidth = _barRect.width;
        bar->SetSize(engine::Vec2(0.0f, _barRect.height));
    }
    screens::SetText(curLevelTxt, std::to_string(group));
    screens::SetText(nxtLevelTxt, std::to_string(group + 1));
}

void BalanceUI::Update() {
    if (_fromPercent > _toPercent || _isOver) return;
    _fromPercent = std::min(_fromPercent + kBarStep, _toPercent);
    if (engine::RectTransform* bar = proBar.Get())
        bar->SetSize(engine::Vec2(_fromPercent * _barWidth / 100.0f, _barRect.height));
    // A mark lights as the fill comes within one step of it; the last one is the tail cap.
    const int k = int(_fromPercent / 10.0f);
    if ((_fromPercent + kBarStep) / 10.0f > float(k + 1)) {
        if (k == 9) {
            if (engine::Image* tail = proTail.Get()) tail->color = proColor;
        } else if (k >= 0 && std::size_t(k) < proPoints.size()) {
            screens::SetShown(proPoints[k], true);
        }
    }
    if (std::abs(_fromPercent - _toPercent) < engine::kFloatEpsilon) _isOver = true;
}

// --- Treble reward ---

void BalanceUI::OnAdCLick() {
    // Nothing to ask for once paid, or once the screen is on its way out.
    if (_treblePaid || _continuing) return;
    AudioMgr::PlayEffect(AudioConst::AudioClick);
    _trebleAsked = true;
    AdMgr::Instance().ShowAd(AdType::RewardTreble, this);
}

void BalanceUI::OnAdShow() { _adShowing = true; }

void BalanceUI::OnAdCompleted() {
    // Only the rewarded ad this screen asked for earns the treble; it is paid when that
    // ad closes, so a reward reported twice, or the close of some other ad, pays nothing.
    if (_trebleAsked && !_treblePaid) _trebleEarned = true;
}

void BalanceUI::OnAdFailed() {
    _adShowing = false;
    if (_loadWhenAdCloses) LoadNextLevel();
}

void BalanceUI::OnAdClosed() {
    _adShowing = false;
    if (_trebleEarned) PayTreble();
    if (_loadWhenAdCloses) LoadNextLevel();
}

void BalanceUI::PayTreble() {
    _trebleEarned = false;
    if (_treblePaid) return;
    GameMgr* mgr = GameMgr::Instance.Get();
    const Rank* mine = mgr ? mgr->GetPlayerRank() : nullptr;
    if (!mine) {
        engine::Log::Error("BalanceUI: the player has no place; no treble reward");
        return;
    }
    _treblePaid = true;
    const SaveMoment reward; // the coins and the counter in one commit
    const int treble = 3 * mgr->GetCoinByRank(mine->rank);
    PlayerSaver::AddCoin(treble);
    if (GameUI* hud = UIMgr::FindScreen<GameUI>()) hud->UpdateCoin(treble);
    if (engine::Button* button = trebleBtn.Get()) button->gameObject().SetActive(false);
    const int count = SaturatingAdd(PlayerSaver::GetAdBalanceAward(), 1);
    PlayerSaver::SetAdBalanceAward(count);
    const std::string event = "X3AD" + std::to_string(count);
    AnalyticsMgr::OnEvent(event, event);
}

// --- Continue ---

void BalanceUI::OnOkCLick() {
    if (_continuing) return; // a double tap continues once
    _continuing = true;
    AudioMgr::PlayEffect(AudioConst::AudioClick);
    screens::SetShown(elements, false);
    screens::SetShown(bg, true);
    engine::World::Current()->Sequence().Delay(kContinueDelay, this, [this] {
        // A treble ad still on screen would lose its reward with the scene: wait for it.
        if (_adShowing) _loadWhenAdCloses = true;
        else LoadNextLevel();
    });
}

void BalanceUI::LoadNextLevel() {
    _loadWhenAdCloses = false;
    if (_loadRequested) return;
    _loadRequested = true;
    const std::string name = Global::Instance().GetNextLevelSceneName();
    engine::Log::Info("Start Scene (Balance):" + name);
    SceneMgr::Instance().LoadScene(name, [] {
        engine::Log::Info("加载完成。。。");
        if (engine::Random::Shared().Value() <= kInterstitialChance || AdMgr::Instance().IsDebug()) {
            engine::Log::Info("BalanceUI: interstitial after the level");
            AdMgr::Instance().ShowAd(AdType::FullScreen, nullptr);
        }
    });
}

void BalanceUI::UpdateShowRank() {
    GameMgr* mgr = GameMgr::Instance.Get();
    engine::GameObject* container = rankContainer.Get();
    if (!mgr || !container) {
        engine::Log::Error("BalanceUI: no race controller or no rankContainer; the list stays as it is");
        return;
    }

    struct Row {
        const std::string* resource;
        int rank;
        std::string name;
        int coin;
        bool open; // nobody has finished in this place yet
    };
    std::vector<Row> rows;
    bool playerSeen = false;
    for (int i = 1; i <= mgr->GetRoleNum(); ++i) {
        const Rank* record = mgr->GetRank(i);
        if (!record) {
            rows.push_back(Row{&rankPfb, -1, std::string(), 0, true});
        } else {
            playerSeen = playerSeen || record->isPlayer;
            rows.push_back(Row{record->isPlayer ? &myRankPfb : &rankPfb, record->rank, record->name,
                               mgr->GetCoinByRank(i), false});
        }
    }

    // Open places show the robots still running, each once: in the screen's random order
    // first, then, past its ten names, in spawn order. A robot that has a place of its own,
    // also one that finished before the screen opened, is not made up a second time; only
    // when no robot is left does an open place stay unnamed.
    const bool anyOpen = std::any_of(rows.begin(), rows.end(), [](const Row& row) { return row.open; });
    if (anyOpen && _randRankNames.empty()) FillRandomRankNames();
    std::unordered_set<std::string> listed;
    for (const Row& row : rows)
        if (!row.open) listed.insert(row.name);
    std::vector<std::string> candidates = _randRankNames;
    for (std::string& robot : RobotNames(*mgr)) candidates.push_back(std::move(robot));
    auto next = candidates.begin();
    for (Row& row : rows) {
        if (!row.open) continue;
        next = std::find_if(next, candidates.end(), [&](const std::string& n) { return !listed.contains(n); });
        if (next == candidates.end()) break;
        row.name = *next;
        listed.insert(*next++);
    }

    std::size_t shown = 0;
    for (const Row& row : rows) ShowRow(shown++, *row.resource, row.rank, row.name, row.coin);
    if (!playerSeen)
        if (const Rank* mine = mgr->GetPlayerRank()) {
            engine::Log::Info(engine::Cat("不在前10 =》", mine->rank));
            ShowRow(shown++, myRankPfb, mine->rank, mine->name, mgr->GetCoinByRank(mine->rank));
        }
    // Rows left over from a longer list go at the end of the frame; hidden now, they take no
    // slot in the container's layout for that last frame.
    for (std::size_t i = shown; i < _listRows.size(); ++i)
        if (engine::GameObject* old = _listRows[i].row.Get()) {
            old->SetActive(false);
            engine::World::Current()->Destroy(old);
        }
    _listRows.resize(std::min(shown, _listRows.size()));
}

void BalanceUI::ShowRow(std::size_t index, const std::string& resource, int rank, const std::string& name, int coin) {
    engine::World& world = *engine::World::Current();
    if (index < _listRows.size() && _listRows[index].resource != &resource) {
        if (engine::GameObject* old = _listRows[index].row.Get()) {
            old->SetActive(false);
            world.Destroy(old);
        }
        _listRows[index].row = nullptr;
    }
    if (index >= _listRows.size()) _listRows.resize(index + 1);
    ListRow& slot = _listRows[index];
    if (!slot.row) {
        engine::GameObject* row = world.Instantiate(resource, &rankContainer->transform());
        if (!row) return; // the world has said why
        slot.row = row;
        slot.resource = &resource;
    }
    engine::GameObject* row = slot.row.Get();
    row->transform().SetSiblingIndex(int(index)); // list order is row order
    if (RankView* view = row->GetComponent<RankView>()) view->ShowRank(rank, name, coin);
    else engine::Log::Error("BalanceUI: row template \"" + resource + "\" has no RankView");
}

void BalanceUI::FillRandomRankNames() {
    GameMgr* mgr = GameMgr::Instance.Get();
    if (!mgr) return;
    engine::Log::Info(engine::Cat("生成随机排行榜，当前有Robot数量:", mgr->robots.size()));
    std::vector<std::string> pool = RobotNames(*mgr);
    const std::size_t draws = std::min(kMaxRandomNames, pool.size());
    for (std::size_t k = 0; k < draws; ++k) {
        const int pick = engine::Random::Shared().Range(0, int(pool.size()));
        _randRankNames.push_back(pool[pick]);
        pool.erase(pool.begin() + pick);
    }
}

bool BalanceUI::IsInRandomRank(const std::string& name) const {
    return std::find(_randRankNames.begin(), _randRankNames.end(), name) != _randRankNames.end();
}

void BalanceUI::ReplaceRandomRankName(int rank, const std::string& name) {
    if (rank < 1 || _randRankNames.size() < std::size_t(rank)) return;
    _randRankNames.erase(_randRankNames.begin() + (rank - 1));

    const auto last = std::find(_randRankNames.rbegin(), _randRankNames.rend(), name);
    if (last == _randRankNames.rend()) return;
    GameMgr* mgr = GameMgr::Instance.Get();
    if (!mgr) return;
    std::vector<std::string> pool;
    for (std::string& robot : RobotNames(*mgr))
        if (!IsInRandomRank(robot)) pool.push_back(std::move(robot));
    if (pool.empty()) return;
    *last = pool[engine::Random::Shared().Range(0, int(pool.size()))];
}
