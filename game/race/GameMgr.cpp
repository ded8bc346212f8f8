/*
 * Runs one level's race from grid to results. The first Update places the player and opens the
 * screens; StartGame then spawns the robots one after another, the last spawn begins the
 * countdown, and its end calls PlayGame, which sets every living racer going. The field size and
 * the player's slot are chosen in PrepareGame and must be set before robots spawn, since the spawn
 * chain uses both. Finishers enter through AddRank, which also pays the player, and GameOver
 * closes the race by opening the results once.
 */
#include "game/race/GameMgr.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/base/Text.h"
#include "engine/fx/ParticleEffect.h"
#include "engine/render/MeshRenderer.h"
#include "engine/scene/World.h"
#include "game/core/GameSaveData.h"
#include "game/core/SaveMoment.h"
#include "game/core/Global.h"
#include "game/racers/LevelProps.h"
#include "game/race/CameraMgr.h"
#include "game/race/LevelEnd.h"
#include "game/race/LevelStart.h"
#include "game/racers/Player.h"
#include "game/racers/Robot.h"
#include "game/screens/BalanceUI.h"
#include "game/screens/GameUI.h"
#include "game/screens/StartUI.h"
#include "game/screens/UIMgr.h"
#include "game/services/AnalyticsMgr.h"

using GameSaveData::PlayerSaver;

namespace {

engine::World& World() { return *engine::World::Current(); }

// Places a new racer at a grid slot, at the slot's height, then the slot's facing.
template <class T>
T* SpawnRacer(const char* resource, engine::GameObject& slot) {
    // Returns null when the template gives no object or the object has no T, so callers must test
    // the result.
    engine::GameObject* object = World().Instantiate(resource);
    if (!object) return nullptr;
    const engine::Vec3 p = slot.transform().Position();
    object->transform().SetPositionAndRotation(p, engine::Quat(1, 0, 0, 0));
    object->transform().SetRotation(slot.transform().Rotation());
    T* racer = object->GetComponent<T>();
    if (!racer) engine::Log::Error(std::string("GameMgr: template \"") + resource + "\" has no racer component");
    return racer;
}

void StopEffects(Role& role) {
    if (auto* fx = role.particleFlame.Get()) fx->Stop();
    if (auto* fx = role.particleAddBrick.Get()) fx->Stop();
}

} // namespace

void GameMgr::Awake() {
    Global& global = Global::Instance();
    // The flag lives in the shared Global, so a later level's controller does not initialise it
    // again.
    if (!global.isInit) {
        global.Init();
        global.isInit = true;
    }
    Instance = this;
    gameState = GameState::Wait;
    isOver = false;
    isWin = true;
}

void GameMgr::Start() {
    roleVelocity = 10;
    roleAccFactor = 1.2f;
    engine::Log::Info("GameMgr Start ...");
    // With the test flag set the markers are left as they are; otherwise each one's material turns
    // grey with zero alpha.
    if (testShortCut) return;
    for (ShortCut* marker : World().ActiveScene().FindObjectsOfType<ShortCut>())
        if (auto* renderer = marker->gameObject().GetComponentInChildren<engine::MeshRenderer>())
            renderer->material.color = engine::Color{0.5f, 0.5f, 0.5f, 0.0f};
}

void GameMgr::Update() {
    if (_isPrepareed) return;
    // Set before the call, so a preparation that fails is logged once and not tried again every
    // frame.
    _isPrepareed = true;
    PrepareGame();
}

int GameMgr::RoleNumFor(int levelId, int slots) {
    // Integer division adds a racer on each odd level: levels 1 and 2 give 4, level 3 gives 5,
    // level 9 gives 8, or 6 on a grid of six slots.
    const int byLevel = (std::max(levelId, 1) - 1) / 2 + 4;
    return std::min(byLevel, slots);
}

int GameMgr::GetRoleNum() const {
    // Before preparation the field is worked out from the saved level; without a start grid that
    // gives 0.
    if (_roleNum > 0) return _roleNum;
    return RoleNumFor(PlayerSaver::GetLevelId(), levelStart ? int(levelStart->standTrans.size()) : 0);
}

void GameMgr::PrepareGame() {
    if (!levelStart || levelStart->standTrans.size() < 2) {
        engine::Log::Error("GameMgr: the level has no start grid with at least two slots; the race cannot start");
        return;
    }
    _roleNum = RoleNumFor(PlayerSaver::GetLevelId(), int(levelStart->standTrans.size()));
    const int n = _roleNum;
    const int r = engine::Random::Shared().Range(0, n);
    // Draws of 0 and 1 both lead to slot 0, and a draw of 3 to slot 2, so the front slot is
    // likelier than the others. The clamps keep the index inside the field.
    _playerStandIndex = std::min(std::max(0, r - 1), n - 1);
    engine::Log::Info(engine::Cat("Player站位:", _playerStandIndex));

    engine::GameObject* slot = levelStart->standTrans[_playerStandIndex].Get();
    Player* p = slot ? SpawnRacer<Player>("model/Player", *slot) : nullptr;
    if (!p) {
        engine::Log::Error("GameMgr: the player's racer could not be created");
        return;
    }
    player = p;
    p->roleState = RoleState::WAIT;
    StopEffects(*p);
    roleRanks.emplace_back(p);

    if (auto* camera = World().ActiveScene().FindObjectOfType<CameraMgr>()) camera->SetGameMgr(this);
    if (UIMgr* ui = UIMgr::Instance.Get()) {
        ui->Push(GameUI::kScreenName);
        // Pushed after the HUD. The lookup below also has to follow these pushes, or it would find
        // no HUD to update.
        ui->Push(StartUI::kScreenName);
    }
    if (GameUI* hud = UIMgr::FindScreen<GameUI>()) hud->ShowPeople();
}

void GameMgr::StartGame() {
    if (gameState != GameState::Wait) return; // one start per level, however fast the taps
    gameState = GameState::Start;
    if (auto* camera = World().ActiveScene().FindObjectOfType<CameraMgr>()) camera->MoveAway();
    // The robots and their counter start afresh, but roleRanks is kept because it already holds
    // the player.
    robots.clear();
    _robotCreateCount = 0;
    CreateRobot();
    AnalyticsMgr::OnMissionBegin(PlayerSaver::GetLevelId());
}

void GameMgr::CreateRobot() {
    // Steps over the player's slot: with the player in slot 2, robots 0, 1, 2 and 3 take slots 0,
    // 1, 3 and 4.
    int slotIndex = _robotCreateCount + (_robotCreateCount >= _playerStandIndex ? 1 : 0);
    engine::GameObject* slot =
        levelStart && slotIndex < int(levelStart->standTrans.size()) ? levelStart->standTrans[slotIndex].Get() : nullptr;
    if (Robot* robot = slot ? SpawnRacer<Robot>("model/Robot", *slot) : nullptr) {
        robot->roleState = RoleState::WAIT;
        robots.emplace_back(robot);
        roleRanks.emplace_back(robot);
        StopEffects(*robot);
        robot->SetRobotState(RobotNavState::WAIT);
    }
    // Counts attempts, not successes, so a robot that fails to spawn leaves a gap but the chain
    // still reaches the countdown.
    ++_robotCreateCount;
    // The player fills one place, so a field of four makes three calls: the first two each
    // schedule the next after up to a random share of 0.6 seconds, the third starts the countdown.
    if (_robotCreateCount < GetRoleNum() - 1) {
        const float delay = 0.6f * engine::Random::Shared().Value();
        World().Sequence().Delay(delay, this, [this] { CreateRobot(); });
    } else {
        engine::Log::Info("机器人创建完毕");
        StartCountDown();
    }
    if (GameUI* hud = UIMgr::FindScreen<GameUI>()) hud->ShowPeople();
}

void GameMgr::StartCountDown() {
    GameUI* hud = UIMgr::FindScreen<GameUI>();
    // Without a HUD both handles stay empty and the race still starts. The delayed steps test them
    // again, as the objects may be gone by then: play begins after 3 seconds, and the countdown
    // object is hidden a second later.
    engine::Handle<engine::GameObject> countDown = hud ? hud->timerCountDown : nullptr;
    engine::Handle<engine::GameObject> ready = hud ? hud->readyObj : nullptr;
    if (countDown) countDown->SetActive(true);
    if (ready) ready->SetActive(true);
    World().Sequence().Delay(3.0f, this, [this, ready, countDown] {
        PlayGame();
        if (ready) ready->SetActive(false);
        World().Sequence().Delay(1.0f, this, [countDown] {
            if (countDown) countDown->SetActive(false);
        });
    });
}

void GameMgr::PlayGame() {
    gameState = GameState::Play;
    // RaceSeconds counts from here; the initial -1 marks a race not yet in play.
    _playStartTime = World().Clock().time;
    if (Player* p = player.Get()) p->roleState = RoleState::PLAY;
    for (auto& handle : robots)
        if (Robot* robot = handle.Get()) {
            robot->roleState = RoleState::PLAY;
            robot->SetRobotState(RobotNavState::AUTO);
        }
    if (GameUI* hud = UIMgr::FindScreen<GameUI>()) hud->ShowGameRank();
}

int GameMgr::GetCoinByRank(int rank) const {
    const int n = GetRoleNum();
    if (n <= 1) return 60; // a single racer is its own winner (avoids dividing by zero)
    // Falls evenly from 60 for first to 30 for last, cut to a whole number: in a field of five,
    // rank 1 gets 60, rank 2 gets 52 (from 52.5) and rank 5 gets 30.
    return int(float(n - rank) * 30.0f / float(n - 1) + 30.0f);
}

void GameMgr::AddRank(int rank, const std::string& name, bool isPlayerRank) {
    // Inserting may move the entries, so pointers from GetRank or GetPlayerRank must not be kept
    // across this call.
    ranks.insert(ranks.begin(), Rank{rank, name, isPlayerRank});
    if (isPlayerRank) {
        const int award = GetCoinByRank(rank);
        PlayerSaver::AddCoin(award);
        if (GameUI* hud = UIMgr::FindScreen<GameUI>()) hud->UpdateCoin(award);
    }
    // The results screen, when open, keeps its made-up names from repeating a finisher's.
    if (BalanceUI* results = UIMgr::FindScreen<BalanceUI>()) results->ReplaceRandomRankName(rank, name);
}

const Rank* GameMgr::GetRank(int r) const {
    // The newest entry comes first, so it wins if two share a rank.
    for (const Rank& entry : ranks)
        if (entry.rank == r) return &entry;
    return nullptr;
}

const Rank* GameMgr::GetPlayerRank() const {
    for (const Rank& entry : ranks)
        if (entry.isPlayer) return &entry;
    return nullptr;
}

int GameMgr::GetAliveRoleCount() const {
    int count = (player && player->isAlive) ? 1 : 0;
    for (const auto& robot : robots)
        if (robot && robot->isAlive) ++count;
    return count;
}

int GameMgr::GetRacerCount() const {
    int count = player ? 1 : 0;
    for (const auto& robot : robots)
        if (robot) ++count;
    return count;
}

void GameMgr::GameOver(bool win) {
    UIMgr* ui = UIMgr::Instance.Get();
    // With the results already open a second call does nothing, so the level is not raised, nor
    // the award paid, twice.
    if (!ui || ui->HasUI(BalanceUI::kScreenName)) return;
    isWin = win;
    const SaveMoment saving; // what the race's end saves, one commit per store
    if (win) PlayerSaver::RaiseLevelId();
    else AddRank(GetRoleNum(), player ? player->roleName : std::string(), true);
    BalanceUI::Open();
}

void GameMgr::GameSprint() {
    if (LevelEnd* end = levelEnd.Get()) end->ShowScorePoints();
}

void GameMgr::SetLevelStart(LevelStart* ls) { levelStart = ls; }
void GameMgr::SetLevelEnd(LevelEnd* le) { levelEnd = le; }

// The null test matters: without it a null role would match an empty player handle.
bool GameMgr::IsPlayer(const Role* role) const { return role && player.Get() == role; }

double GameMgr::RaceSeconds() const { return _playStartTime < 0 ? 0.0 : World().Clock().time - _playStartTime; }
