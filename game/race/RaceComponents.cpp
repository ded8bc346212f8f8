/*
 * Binds the race components and their editable fields to the names that level data uses.
 */
#include "game/race/RaceComponents.h"

#include "game/race/CameraMgr.h"
#include "game/race/GameMgr.h"
#include "game/race/LevelEnd.h"
#include "game/race/LevelStart.h"
#include "game/race/ScoreEnd.h"

void RegisterRaceComponents(engine::ComponentRegistry& registry) {
    registry.Add<GameMgr>("GameMgr")
        .Field("testShortCut", &GameMgr::testShortCut)
        .Field("roleAngularSpeed", &GameMgr::roleAngularSpeed);
    registry.Add<LevelStart>("LevelStart");
    // The arrival list is left unbound because it fills during the race.
    registry.Add<LevelEnd>("LevelEnd")
        .Field("endPoint", &LevelEnd::endPoint)
        .Field("stands", &LevelEnd::stands)
        .Field("scoreEnds", &LevelEnd::scoreEnds);
    // factorIndex is not bound either: LevelEnd::Start assigns it from the platform's position in
    // scoreEnds.
    registry.Add<ScoreEnd>("ScoreEnd").Field("visualPoint", &ScoreEnd::visualPoint);
    registry.Add<CameraMgr>("CameraMgr");
}
