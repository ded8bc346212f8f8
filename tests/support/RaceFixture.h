#pragma once
// A running game for scenario tests: a game session on the shipped assets copied into a
// temporary folder (so tests can add fixture scenes beside them) and a fresh progress store,
// with no scene open yet, and helpers to run frames and tap widgets as a finger would.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/GameSession.h"
#include "engine/input/Input.h"
#include "engine/ui/RectTransform.h"
#include "game/core/GameSaveData.h"
#include "support/TempDir.h"
#include "support/TestSession.h"
#include "support/UiDriver.h"

namespace testsupport {

class RaceFixture {
public:
    TempDir data;
    TempDir assets;
    std::unique_ptr<GameSession> session;
    engine::World* world = nullptr;
    engine::EngineSystems* systems = nullptr;
    std::unique_ptr<UiDriver> ui;

    // `ads`: the ad network the game talks to (not owned); empty: the house network.
    explicit RaceFixture(engine::AdNetwork* ads = nullptr) {
        std::filesystem::copy(RepoAssets(), assets.Path(), std::filesystem::copy_options::recursive);
        session = std::make_unique<GameSession>(TestSession(assets.Path(), data.Path(), ads));
        world = &session->World();
        systems = &session->Systems();
        ui = std::make_unique<UiDriver>(*world, systems->ui);
    }
    ~RaceFixture() {
        ui.reset();
        session.reset();
    }

    void WriteScene(const std::string& name, const std::string& json) {
        std::ofstream(assets.File("scenes/" + name + ".json")) << json;
    }

    void Frame() { session->Frame(GameSession::kFixedStep); }
    void RunFor(float seconds) {
        for (int i = 0, n = int(seconds * 60 + 0.5f); i < n; ++i) Frame();
    }

    // Presses and releases the pointer on a widget over two frames.
    bool Tap(const engine::GameObject& widget) { return ui->Press(widget); }
};

} // namespace testsupport
