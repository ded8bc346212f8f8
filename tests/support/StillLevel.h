#pragma once
// A level with a canvas, a screen stack and a race controller that does not race: the
// controller and the racers sit under an inactive object, so only the screens run their
// hooks and a test sets the race by hand.
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "game/race/GameMgr.h"
#include "game/race/LevelStart.h"
#include "game/screens/UIMgr.h"

namespace testsupport {

struct StillLevel {
    UIMgr* stack = nullptr;
    GameMgr* mgr = nullptr;
    LevelStart* grid = nullptr;
    engine::GameObject* racers = nullptr;

    explicit StillLevel(engine::World& world) {
        engine::GameObject* canvas = world.CreateObject("Canvas");
        canvas->AddComponent<engine::Canvas>();
        canvas->AddComponent<engine::RectTransform>();
        stack = world.CreateObject("UI")->AddComponent<UIMgr>();
        engine::GameObject* level = world.CreateObject("Level");
        level->SetActive(false);
        mgr = level->AddComponent<GameMgr>();
        GameMgr::Instance = mgr;
        grid = level->AddComponent<LevelStart>();
        mgr->levelStart = grid;
        racers = world.CreateObject("Racers", &level->transform());
    }
};

} // namespace testsupport
