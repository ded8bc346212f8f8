/*
 * Places the level camera once per frame in LateUpdate, either copying the player's anchor or
 * gliding between two stored poses. The Move methods only record the end poses, raise a flag and
 * reset _moveTime; LateUpdate does the moving. All glides share the one set of poses and the one
 * clock, so starting a glide replaces the data of a glide already under way. Store glides come
 * before the game state, and the other glides run only in their own state: the start glide in
 * Start, the score glide in Play.
 */
#include "game/race/CameraMgr.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/scene/World.h"
#include "game/race/GameMgr.h"
#include "game/race/LevelEnd.h"
#include "game/race/ScoreEnd.h"
#include "game/racers/Player.h"

namespace {

// Clamping t means a clock that runs past 1, or a long frame, stops at b instead of overshooting.
engine::Vec3 Lerp(const engine::Vec3& a, const engine::Vec3& b, float t) {
    return a + (b - a) * std::clamp(t, 0.0f, 1.0f);
}

// Null when either the controller or its player is gone, so a non-null player also tells the
// callers that _gameMgr can be dereferenced.
Player* PlayerOf(const engine::Handle<GameMgr>& mgr) { return mgr ? mgr->player.Get() : nullptr; }

} // namespace

void CameraMgr::SetGameMgr(GameMgr* gameMgr) {
    _gameMgr = gameMgr;
    Player* player = PlayerOf(_gameMgr);
    if (!player || !player->waitPoint) {
        engine::Log::Info("ERROR 111");
        return;
    }
    engine::Transform& wait = player->waitPoint->transform();
    transform().SetPosition(wait.Position());
    _originalAngles = wait.EulerAngles();
    transform().SetEulerAngles(_originalAngles);
}

void CameraMgr::MoveAway() {
    Player* player = PlayerOf(_gameMgr);
    if (!player || !player->visualPoint) return;
    _fromPosition = transform().Position();
    _fromAngles = transform().EulerAngles();
    _toPosition = player->visualPoint->transform().Position();
    _toAngles = player->visualPoint->transform().EulerAngles();
    _moveStartGame = true;
    _moveTime = 0;
}

// Starts from the wait point rather than from where the camera is, and moves the position only;
// the angles stay as they are.
void CameraMgr::MoveStoreNear() {
    Player* player = PlayerOf(_gameMgr);
    if (!player || !player->waitPoint || !player->storePoint) return;
    _isStoreMove = true;
    _fromPosition = player->waitPoint->transform().Position();
    _toPosition = player->storePoint->transform().Position();
    _moveStorNear = true;
    _moveTime = 0;
}

// Starts from the camera's present position, so it can interrupt the glide toward the store
// without a jump.
void CameraMgr::MoveStoreAway() {
    Player* player = PlayerOf(_gameMgr);
    if (!player || !player->waitPoint) return;
    _isStoreMove = true;
    _fromPosition = transform().Position();
    _toPosition = player->waitPoint->transform().Position();
    _moveStorAway = true;
    _moveTime = 0;
}

void CameraMgr::MoveScoreEnd(ScoreEnd* scoreEnd, float time) {
    if (!scoreEnd || !scoreEnd->visualPoint) return;
    _isMoveScoreEnd = true;
    _fromPosition = transform().Position();
    _fromAngles = transform().EulerAngles();
    _toPosition = scoreEnd->visualPoint->transform().Position();
    _toAngles = scoreEnd->visualPoint->transform().EulerAngles();
    _moveTime = 0;
    _moveTotalTime = time;
}

// Yaw from 350 to 10 therefore swings back through 180, a turn of 340 degrees instead of 20.
void CameraMgr::ApplyGlide(bool withAngles) {
    transform().SetPosition(Lerp(_fromPosition, _toPosition, _moveTime));
    // Euler angles glide component by component, without wrapping.
    if (withAngles) transform().SetEulerAngles(Lerp(_fromAngles, _toAngles, _moveTime));
}

void CameraMgr::Follow() {
    Player* player = PlayerOf(_gameMgr);
    if (!player || !player->visualPoint) return;
    const engine::Transform& anchor = player->visualPoint->transform();
    transform().SetPositionAndRotation(anchor.Position(), anchor.Rotation());
}

void CameraMgr::LateUpdate() {
    Player* player = PlayerOf(_gameMgr);
    if (!player) return;
    const float dt = engine::World::Current()->Clock().deltaTime;

    // While _isStoreMove is set, the game state is not looked at. It stays set after the near
    // glide ends, which holds the camera at the store until the away glide has finished.
    if (_isStoreMove) {
        if (_moveStorNear || _moveStorAway) {
            ApplyGlide(false);
            // At 1.5 per second a glide takes two thirds of a second. std::min yields exactly 1.0f
            // at the end, so the equality test below is reliable.
            _moveTime = std::min(_moveTime + 1.5f * dt, 1.0f);
            if (_moveTime == 1.0f) {
                if (_moveStorNear) _moveStorNear = false;
                else _moveStorAway = _isStoreMove = false;
            }
        }
        return;
    }

    switch (_gameMgr->gameState) {
    case GameState::Wait: return;
    case GameState::Start:
        if (_moveStartGame) {
            ApplyGlide(true);
            _moveTime = std::min(_moveTime + dt, 1.0f);
            if (_moveTime == 1.0f) _moveStartGame = false;
        } else {
            Follow();
        }
        return;
    case GameState::Play:
        if (_isMoveScoreEnd) {
            // Advances at 3 per second, a third of a second in all. The flag is not cleared here,
            // so the camera then rests at the score view, with Lerp clamping the growing clock.
            _moveTime += 3 * dt;
            ApplyGlide(true);
            return;
        }
        if (player->roleState == RoleState::DIE) return;
        if (player->roleState == RoleState::END) {
            LevelEnd* end = _gameMgr->levelEnd.Get();
            if (!end || !end->endPoint) return;
            const engine::Vec3 toEnd = end->endPoint->transform().Position() - transform().Position();
            // Normalizing a vector of no length would give NaN, so the view is kept when the
            // camera is at the end point.
            if (glm::length(toEnd) < 1e-6f) return;
            const engine::Vec3 forward = transform().Forward();
            // Covers a share of the remaining turn each frame, about a twelfth at 60 frames a
            // second, so the turn slows as it nears the target. Blending two opposite directions
            // can cancel out to zero, hence the length test before LookRotation.
            const engine::Vec3 turned = Lerp(forward, glm::normalize(toEnd), 5 * dt);
            if (glm::length(turned) > 1e-6f) transform().SetRotation(engine::LookRotation(turned));
            return;
        }
        Follow();
        return;
    }
}
