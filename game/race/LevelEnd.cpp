/*
 * Prepares the score platforms hidden and numbered, records arrivals as racers come in, and later
 * reveals the platforms one after another.
 */
#include "game/race/LevelEnd.h"

#include "engine/scene/World.h"
#include "game/race/GameMgr.h"
#include "game/race/ScoreEnd.h"
#include "game/racers/Role.h"

void LevelEnd::Start() {
    if (GameMgr* mgr = GameMgr::Instance.Get()) mgr->SetLevelEnd(this);
    for (std::size_t i = 0; i < scoreEnds.size(); ++i)
        if (ScoreEnd* s = scoreEnds[i].Get()) {
            // Set before ShowScore, which builds the label from it.
            s->factorIndex = int(i);
            s->ShowScore();
            s->gameObject().SetActive(false);
        }
}

int LevelEnd::AddRankRole(Role* role) {
    for (const auto& r : rankRoles)
        if (r == role) return -1;
    rankRoles.emplace_back(role);
    // The size after appending is the place: the third arrival gets 3.
    return int(rankRoles.size());
}

void LevelEnd::ShowScorePoints() {
    engine::World* world = engine::World::Current();
    for (std::size_t i = 0; i < scoreEnds.size(); ++i) {
        engine::Handle<ScoreEnd> platform = scoreEnds[i];
        if (!platform) continue;
        // Platform 3 appears after 0.3 s; the handle is checked again then, as the platform may be
        // gone.
        world->Sequence().Delay(float(i) * 0.1f, platform, [platform] {
            if (ScoreEnd* s = platform.Get()) s->gameObject().SetActive(true);
        });
    }
}
