#include "game/screens/BalanceUI.h"

#include <algorithm>
#include <unordered_set>

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/base/Text.h"
#include "engine/scene/World.h"
#include "game/race/GameMgr.h"
#include "game/racers/Robot.h"
#include "game/screens/RankView.h"

namespace {

constexpr std::size_t kMaxRandomNames = 10;

std::vector<std::string> RobotNames(const GameMgr& mgr) {
    std::vector<std::string> names;
    for (const auto& robot : mgr.robots)
        if (const Robot* r = robot.Get()) names.push_back(r->roleName);
    return names;
}

} // namespace

void BalanceUI::Init(int fromLevel) { _curLevelId = fromLevel; }

void BalanceUI::UpdateShowRank() {
    GameMgr* mgr = GameMgr::Instance.Get();
    engine::GameObject* container = rankContainer.Get();
    if (!mgr || !container) {
        engine::Log::Error("BalanceUI: no race controller or no rankContainer; the list stays as it is");
        return;
    }
    engine::World& world = *engine::World::Current();
    engine::Transform& parent = container->transform();
    // The old rows go at the end of the frame; hidden now, they neither take a slot in the
    // container's layout nor show under the new ones for that last frame.
    for (std::size_t i = parent.ChildCount(); i-- > 0;) {
        engine::GameObject& old = parent.GetChild(i)->gameObject();
        old.SetActive(false);
        world.Destroy(&old);
    }

    struct Row {
        const std::string* resource;
        int rank;
        std::string name;
        int coin;
        bool unnamed; // an open place past the end of the random names
    };
    std::vector<Row> rows;
    bool playerSeen = false;
    for (int i = 1; i <= mgr->GetRoleNum(); ++i) {
        const Rank* record = mgr->GetRank(i);
        if (!record) {
            std::string name = GenRandomRank(i);
            rows.push_back(Row{&rankPfb, -1, std::move(name), 0, std::size_t(i) > _randRankNames.size()});
        } else {
            playerSeen = playerSeen || record->isPlayer;
            rows.push_back(Row{record->isPlayer ? &myRankPfb : &rankPfb, record->rank, record->name,
                               mgr->GetCoinByRank(i), false});
        }
    }

    // The random names run out before the places do (one fewer per finisher, ten at most):
    // such a place shows a robot that appears nowhere else on the list, so every racer
    // still running is listed once; only when none is left does the name stay empty.
    std::unordered_set<std::string> listed;
    for (const Row& row : rows)
        if (!row.unnamed) listed.insert(row.name);
    const std::vector<std::string> robots = RobotNames(*mgr);
    auto next = robots.begin();
    for (Row& row : rows) {
        if (!row.unnamed) continue;
        next = std::find_if(next, robots.end(), [&](const std::string& n) { return !listed.contains(n); });
        if (next == robots.end()) break;
        row.name = *next;
        listed.insert(*next++);
    }

    for (const Row& row : rows) CreateRow(*row.resource, row.rank, row.name, row.coin);

    if (!playerSeen)
        if (const Rank* mine = mgr->GetPlayerRank()) {
            engine::Log::Info(engine::Cat("不在前10 =》", mine->rank));
            CreateRow(myRankPfb, mine->rank, mine->name, mgr->GetCoinByRank(mine->rank));
        }
}

engine::GameObject* BalanceUI::CreateRow(const std::string& resource, int rank, const std::string& name, int coin) {
    engine::GameObject* row = engine::World::Current()->Instantiate(resource, &rankContainer->transform());
    if (!row) return nullptr; // the world has said why
    if (RankView* view = row->GetComponent<RankView>()) view->ShowRank(rank, name, coin);
    else engine::Log::Error("BalanceUI: row template \"" + resource + "\" has no RankView");
    return row;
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

std::string BalanceUI::GenRandomRank(int r) {
    if (_randRankNames.empty()) FillRandomRankNames();
    if (r < 1 || std::size_t(r) > _randRankNames.size()) return std::string();
    return _randRankNames[r - 1];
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
