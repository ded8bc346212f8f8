#pragma once
// A running game for scenario tests: the shipped assets copied into a temporary folder (so
// tests can add fixture scenes beside them), a fresh progress store, every component and
// system registered, and helpers to run frames and tap widgets as a finger would.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/EngineComponents.h"
#include "engine/analytics/EventLog.h"
#include "engine/base/AssetReader.h"
#include "engine/base/DataFolder.h"
#include "engine/base/Random.h"
#include "engine/input/Input.h"
#include "engine/prefs/PrefsStore.h"
#include "engine/ui/RectTransform.h"
#include "game/GameComponents.h"
#include "game/core/GameSaveData.h"
#include "game/core/StaticDataHelper.h"
#include "support/TempDir.h"
#include "support/UiDriver.h"

namespace testsupport {

class RaceFixture {
public:
    TempDir data;
    TempDir assets;
    engine::ComponentRegistry registry;
    std::unique_ptr<engine::World> world;
    std::unique_ptr<engine::EngineSystems> systems;
    std::unique_ptr<UiDriver> ui;
    std::string savedRoot = engine::AssetReader::Shared().Root();

    RaceFixture() {
        const char* repo = std::getenv("PAVERUN_ASSETS");
        std::filesystem::copy(repo ? repo : "assets", assets.Path(), std::filesystem::copy_options::recursive);
        engine::AssetReader::Shared().SetRoot(assets.Path());
        StaticDataHelper::ResetPath();
        engine::PrefsStore::Shared().Open(data.Path());
        engine::SetCurrentDataFolder(data.Path());
        engine::Random::Shared().Seed(7);
        engine::Input::Reset();
        engine::RegisterEngineComponents(registry);
        RegisterGameComponents(registry);
        world = std::make_unique<engine::World>(engine::AssetReader::Shared(), registry);
        systems = std::make_unique<engine::EngineSystems>(*world);
        AttachGameRules(*world);
        ui = std::make_unique<UiDriver>(*world, systems->ui);
    }
    ~RaceFixture() {
        ui.reset();
        systems.reset();
        world.reset();
        engine::PrefsStore::Shared().Close();
        engine::EventLog::Shared().Close();
        engine::SetCurrentDataFolder("");
        engine::AssetReader::Shared().SetRoot(savedRoot);
        StaticDataHelper::ResetPath();
        engine::Input::Reset();
    }

    void WriteScene(const std::string& name, const std::string& json) {
        std::ofstream(assets.File("scenes/" + name + ".json")) << json;
    }

    void Frame() {
        engine::Input::BeginFrame();
        world->Step(1 / 60.0f);
    }
    void RunFor(float seconds) {
        for (int i = 0, n = int(seconds * 60 + 0.5f); i < n; ++i) Frame();
    }

    // Presses and releases the pointer on a widget over two frames.
    bool Tap(const engine::GameObject& widget) { return ui->Press(widget); }
};

} // namespace testsupport
