#pragma once
// Decides, after all updates of a frame, where the level's camera is and where it looks:
// the waiting view, the start glide, following the player's anchor, the store glides, the
// score-platform glide, and facing the finish once the player has finished.
#include "engine/base/MathTypes.h"
#include "engine/scene/Component.h"
#include "engine/scene/Handle.h"

class GameMgr;
class ScoreEnd;

class CameraMgr : public engine::Component {
public:
    void SetGameMgr(GameMgr* gameMgr);
    void MoveAway();
    void MoveStoreNear();
    void MoveStoreAway();
    void MoveScoreEnd(ScoreEnd* scoreEnd, float time);

    void LateUpdate() override;

private:
    void Follow();
    void ApplyGlide(bool withAngles);

    engine::Handle<GameMgr> _gameMgr;
    engine::Vec3 _originalAngles{0.0f};
    engine::Vec3 _fromPosition{0.0f}, _toPosition{0.0f};
    engine::Vec3 _fromAngles{0.0f}, _toAngles{0.0f};
    bool _isStoreMove = false;
    bool _moveStorNear = false;
    bool _moveStorAway = false;
    float _moveTime = 0;
    float _moveTotalTime = 0;
    bool _moveStartGame = false;
    bool _isMoveScoreEnd = false;
};
