/*
 * Boots the game by chaining the name table, the first level request and the manager setup.
 */
#include "game/core/StartScene.h"

#include "engine/base/Log.h"
#include "game/core/Global.h"
#include "game/core/SceneMgr.h"
#include "game/core/StaticNameMgr.h"
#include "game/services/AdMgr.h"
#include "game/services/AnalyticsMgr.h"

void StartScene::Start() {
    StaticNameMgr::Instance().Init([] {
        const std::string name = Global::Instance().GetNextLevelSceneName();
        engine::Log::Info("Start Scene:" + name);
        SceneMgr::Instance().LoadScene(name, [] { engine::Log::Info("Scene加载完成。。。"); });
    });
    // The scene name is already chosen by now, so it cannot rely on this step.
    Global::Instance().Init();
    AdMgr::Instance().Init();
    AnalyticsMgr::Init();
}
