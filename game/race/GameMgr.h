#pragma once
// The race controller of a level: places the player, spawns the robots after the tap, counts
// down into play, records the finishers and pays the player's place award. Every racer reads
// its state and tuning values.
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"
#include "game/race/GameState.h"
#include "game/race/Rank.h"

class LevelStart;
class LevelEnd;
class BrickMaker;
class Player;
class Robot;
class Role;

class GameMgr : public engine::Component {
public:
    bool testShortCut = false;     // shortcut markers keep their own look
    float roleVelocity = 0;        // base running speed; 10 once the race controller starts
    float roleAccFactor = 0;       // raised speed factor while paving; 1.2 once started
    float roleAngularSpeed = 0;    // turning speed of the robots' agents
    engine::Handle<LevelStart> levelStart;
    engine::Handle<LevelEnd> levelEnd;
    std::vector<engine::Handle<BrickMaker>> brickMakers; // in the order they registered
    bool permanentEffect = false;  // the start-screen reward: a prop all race long
    int permanentLastProp = 0;     // the prop that reward used last; 0 = none yet
    engine::Handle<Player> player;
    std::vector<engine::Handle<Robot>> robots; // spawn order
    std::vector<Rank> ranks;                   // finishers, newest first
    std::vector<engine::Handle<Role>> roleRanks; // every racer; the HUD sorts it live
    GameState gameState = GameState::Wait;
    bool isOver = false;
    bool isWin = true;

    // The controller of the current scene.
    static inline engine::Handle<GameMgr> Instance;

    void Awake() override;
    void Start() override;
    void Update() override;

    void StartGame();
    void PlayGame();
    void GameOver(bool win);
    void AddRank(int rank, const std::string& name, bool isPlayer);
    const Rank* GetRank(int r) const;
    const Rank* GetPlayerRank() const;
    int GetCoinByRank(int rank) const;
    // The racers of this level, player included: fixed when the race is prepared, so a win
    // that raises the saved level leaves this level's field as it was.
    int GetRoleNum() const;
    // The field for a level on a grid of `slots`: one more racer every two levels from four
    // (a level number below 1 counts as 1), at most the grid.
    static int RoleNumFor(int levelId, int slots);
    int GetAliveRoleCount() const;
    // The racers placed on the grid so far, player included: the HUD's racer count.
    int GetRacerCount() const;
    void GameSprint();
    void SetLevelStart(LevelStart* ls);
    void SetLevelEnd(LevelEnd* le);

    // Whether `role` is this level's player racer.
    bool IsPlayer(const Role* role) const;
    // Game seconds since the race entered play; 0 before.
    double RaceSeconds() const;

private:
    void PrepareGame();
    void CreateRobot();
    void StartCountDown();

    bool _isPrepareed = false;
    int _roleNum = 0; // set when the race is prepared; 0 before
    int _playerStandIndex = 0;
    int _robotCreateCount = 0;
    double _playStartTime = -1;
};
