#include "tools/NavBake.h"

#include <cstdio>
#include <fstream>

#include "app/GameSession.h"
#include "engine/base/AssetReader.h"
#include "engine/base/Log.h"
#include "engine/nav/NavMeshBake.h"
#include "engine/scene/World.h"

namespace fs = std::filesystem;

NavBaker::NavBaker(fs::path scenesFolder) : _scenes(std::move(scenesFolder)) {}

NavBaker::~NavBaker() = default;

std::optional<std::string> NavBaker::Bake(const std::string& name, std::string& error) {
    error.clear();
    if (!_session) {
        engine::Log::SetStderrEnabled(false);
        SessionSettings settings;
        settings.assetsDir = _scenes.parent_path().string();
        settings.firstScene = "";
        settings.gameRules = false; // a bake is of the scene as it is, fit for a race or not
        _session = std::make_unique<GameSession>(settings);
    }
    engine::World& world = _session->World();
    // The scene is built, not opened: its surfaces stand as when it activates in the game,
    // and no mesh is built or loaded for it on the way.
    engine::Scene scene(name);
    try {
        world.Loader().ClearCache(); // the scene file may have just been rewritten
        for (auto& root : world.Loader().BuildFile(engine::SceneLoader::FileOfScene(name)))
            scene.Adopt(std::move(root));
    } catch (const engine::LoadError& e) {
        error = e.what();
        return std::nullopt;
    }
    // A surface the build leaves out is a fault of the scene: the bake fails, naming it.
    std::string leftOut;
    const int sink = engine::Log::AddSink([&](engine::LogLevel level, std::string_view text) {
        if (level == engine::LogLevel::Error) leftOut += (leftOut.empty() ? "" : "; ") + std::string(text);
    });
    std::optional<std::string> bytes = engine::BakeNavMesh(scene, _session->Systems().nav.Settings(), error);
    engine::Log::RemoveSink(sink);
    if (!leftOut.empty() && error.empty()) {
        error = leftOut;
        return std::nullopt;
    }
    return bytes;
}

int NavBaker::Update(const std::string& name, bool check) {
    const fs::path file = _scenes / (name + ".nav");
    std::string error;
    const std::optional<std::string> bytes = Bake(name, error);
    if (!error.empty()) {
        std::fprintf(stderr, "%s: cannot bake its navigation mesh: %s\n", file.c_str(), error.c_str());
        return 1;
    }
    std::error_code ec;
    if (!check) {
        if (!bytes) fs::remove(file, ec);
        else if (!(std::ofstream(file, std::ios::binary) << *bytes)) {
            std::fprintf(stderr, "%s: cannot be written\n", file.c_str());
            return 1;
        }
        return 0;
    }
    const bool exists = fs::exists(file, ec);
    if (!bytes) {
        if (!exists) return 0;
        std::fprintf(stderr, "%s should not exist: scene \"%s\" has no navigation surfaces\n", file.c_str(), name.c_str());
        return 1;
    }
    if (!exists) {
        std::fprintf(stderr, "%s is missing: run levelbuild\n", file.c_str());
        return 1;
    }
    if (engine::AssetReader::ReadFile(file.string()).value_or("") != *bytes) {
        std::fprintf(stderr, "%s is out of date with scene \"%s\": run levelbuild\n", file.c_str(), name.c_str());
        return 1;
    }
    return 0;
}
