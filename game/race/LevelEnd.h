#pragma once
// The finish: the end point every racer runs to, the podium stands by place, the arrival
// order and the score platforms of the player's end sprint.
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Handle.h"

class Role;
class ScoreEnd;

class LevelEnd : public engine::Component {
public:
    engine::Handle<engine::GameObject> endPoint;
    std::vector<engine::Handle<engine::GameObject>> stands; // index 0 for first place
    std::vector<engine::Handle<ScoreEnd>> scoreEnds;         // sprint order, nearest first
    std::vector<engine::Handle<Role>> rankRoles;            // arrival order

    void Start() override;
    // The racer's place from 1, or -1 when it has arrived before.
    int AddRankRole(Role* role);
    void ShowScorePoints();
};
