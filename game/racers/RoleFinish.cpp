// The finish: a racer's place, its run to the podium stand, and the end of the player's
// sprint over the score platforms; both open the results when the player is done.
#include "game/racers/Role.h"

#include "engine/base/Log.h"
#include "engine/base/Text.h"
#include "engine/nav/NavAgent.h"
#include "engine/physics/Rigidbody.h"
#include "game/core/GameSaveData.h"
#include "game/core/SaveMoment.h"
#include "game/race/CameraMgr.h"
#include "game/race/GameMgr.h"
#include "game/race/LevelEnd.h"
#include "game/race/ScoreEnd.h"
#include "game/racers/Character.h"
#include "game/racers/Player.h"
#include "game/racers/RoleParts.h"
#include "game/screens/BalanceUI.h"
#include "game/screens/GameUI.h"
#include "game/screens/UIMgr.h"

using engine::Vec3;
using GameSaveData::PlayerSaver;
using role_parts::Detach;
using role_parts::PlayEffect;
using role_parts::PlayEffectAt;
using role_parts::World;

namespace {

// Confetti bursts this high over the end point and over a racer that made it.
constexpr float kConfettiOverEnd = 3.0f;
constexpr float kConfettiOverRacer = 2.5f;
// A racer on its stand throws its bricks forward with this force.
constexpr float kStandThrow = 100.0f;
// The sprint to the last platform reached runs at this many times the racer's speed; the drop
// to height 0 under the racer takes kSprintDropSeconds.
constexpr float kSprintSpeedUp = 2.0f;
constexpr float kSprintDropSeconds = 0.1f;

} // namespace

void Role::RunToEndStand() {
    if (roleState == RoleState::END || roleState == RoleState::END_SPRINT) return;
    GameMgr* mgr = GameMgr::Instance.Get();
    LevelEnd* end = mgr ? mgr->levelEnd.Get() : nullptr;
    if (!end) return;
    const SaveMoment saving; // the player's coins and level are saved in one commit
    rank = end->AddRankRole(this);
    engine::Log::Info(engine::Cat("Role 结束 Rank:", rank));
    raceStats.finishSeconds = mgr->RaceSeconds();
    const bool player = IsThePlayer();
    mgr->AddRank(rank, roleName, player);
    if (player && rank == 1) {
        roleState = RoleState::END_SPRINT;
    } else {
        roleState = RoleState::END;
        PlayEffect(particleFlame.Get(), false);
        PlayEffect(particleAddBrick.Get(), false);
        if (Character* c = character.Get(); c && c->GetAnimatorState() == CharacterState::CLOUD_STAND)
            c->ShowAnimator(CharacterState::CLOUD_DOWN);
        engine::GameObject* stand =
            rank >= 1 && rank <= int(end->stands.size()) ? end->stands[rank - 1].Get() : nullptr;
        if (!stand) {
            // More finishers than stands: this racer celebrates where it stands.
            engine::Log::Warning(engine::Cat("LevelEnd: no podium stand for place ", rank));
        } else {
            const float speed = navMeshAgent ? navMeshAgent->speed : 0.0f;
            const float distance = glm::distance(transform().Position(), stand->transform().Position());
            const float t = speed > 0 ? distance / speed : 0.0f;
            engine::Handle<engine::GameObject> standHandle = stand;
            World().Sequence().Move(&gameObject(), stand->transform().Position(), t);
            World().Sequence().Delay(t, this, [this, standHandle] { ArriveAtStand(standHandle); });
        }
    }
    if (player) {
        mgr->isWin = true;
        PlayerSaver::RaiseLevelId();
        if (end->endPoint) PlayEffectAt("fx/Confetti", end->endPoint->transform().Position() + Vec3(0, kConfettiOverEnd, 0));
        if (rank == 1) {
            engine::Log::Info("玩家开始冲刺");
            end->ShowScorePoints();
        } else {
            BalanceUI::Open();
        }
    } else if (auto* agent = navMeshAgent.Get()) {
        agent->SetStopped(true);
    }
}

void Role::ArriveAtStand(engine::Handle<engine::GameObject> standHandle) {
    if (engine::GameObject* stand = standHandle.Get())
        transform().SetRotation(engine::LookRotation(stand->transform().Forward()));
    if (Character* c = character.Get()) c->ShowAnimator(CharacterState::VICTORY);
    WithStackAtRest([&] {
        for (auto& handle : _bricks) {
            engine::GameObject* brick = handle.Get();
            if (!brick) continue;
            Detach(*brick);
            auto* body = brick->AddComponent<engine::Rigidbody>();
            body->AddForce(brick->transform().Forward() * kStandThrow);
        }
    });
    PlayEffectAt("fx/Confetti", transform().Position() + Vec3(0, kConfettiOverRacer, 0));
    if (BalanceUI* results = UIMgr::FindScreen<BalanceUI>()) results->UpdateShowRank();
}

void Role::GamePlayerEnd() {
    if (roleState == RoleState::END) return;
    roleState = RoleState::END;
    GameMgr* mgr = GameMgr::Instance.Get();
    Player* player = mgr ? mgr->player.Get() : nullptr;
    LevelEnd* end = mgr ? mgr->levelEnd.Get() : nullptr;
    const int i = player ? player->scoreEndIndex : 0;
    engine::Log::Info(engine::Cat("冲刺调入水中了 ScoreEnd:", i));
    if (mgr && end && player && i >= 0 && i < int(end->scoreEnds.size()) && end->scoreEnds[i]) {
        const int bonus = mgr->GetCoinByRank(rank) * (i + 1);
        PlayerSaver::AddCoin(bonus);
        if (GameUI* hud = UIMgr::FindScreen<GameUI>()) hud->UpdateCoin(bonus);
        ScoreEnd* platform = end->scoreEnds[i].Get();
        const Vec3 pp = platform->transform().Position();
        const Vec3 target(pp.x, 0.0f, pp.z);
        const float speed = navMeshAgent ? navMeshAgent->speed : 0.0f;
        const float t = speed > 0 ? glm::distance(transform().Position(), target) / (kSprintSpeedUp * speed) : 0.0f;
        World().Sequence().Move(&player->gameObject(), target, t);
        Vec3 facing = target - transform().Position();
        facing.y = 0;
        if (glm::length(facing) > 1e-6f) transform().SetRotation(engine::LookRotation(glm::normalize(facing)));
        engine::Handle<Player> hp = player;
        // The second, short move drops the racer to height 0 where it is; the sprint's
        // move above carries it on to the platform.
        const Vec3 now = player->transform().Position();
        World().Sequence().Move(&player->gameObject(), Vec3(now.x, 0.0f, now.z), kSprintDropSeconds);
        World().Sequence().Delay(t + kSprintDropSeconds, hp, [hp] {
            Player* p = hp.Get();
            if (!p) return;
            if (auto* body = p->gameObject().GetComponent<engine::Rigidbody>()) World().Destroy(body);
            if (Character* c = p->character.Get()) c->ShowAnimator(CharacterState::VICTORY);
            PlayEffectAt("fx/Confetti", p->transform().Position() + Vec3(0, kConfettiOverRacer, 0));
            engine::Log::Info("胜利了");
        });
        if (auto* camera = World().ActiveScene().FindObjectOfType<CameraMgr>()) camera->MoveScoreEnd(platform, t);
    }
    BalanceUI::Open();
}

