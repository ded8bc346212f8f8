// Checks that every level scene can hold a race: start grid, finish, podium stands, and a
// path on the navigation mesh from every start slot to the end point; and that robots can
// take each of its shortcuts.
//   levelcheck <assets folder> [scene ...]     (default: scenes "1" to "25")
#include <cstdio>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "engine/base/Log.h"
#include "game/race/LevelCheck.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: levelcheck <assets folder> [scene ...]\n");
        return 2;
    }
    engine::Log::SetStderrEnabled(false);
    std::vector<std::string> scenes(argv + 2, argv + argc);
    if (scenes.empty())
        for (int i = 1; i <= 25; ++i) scenes.push_back(std::to_string(i));

    int broken = 0;
    for (const std::string& name : scenes) {
        // A session of its own for each scene, with no store and without the game's rules:
        // this tool names every problem of a level, not only the first one the rules find.
        SessionSettings settings;
        settings.assetsDir = argv[1];
        settings.firstScene = "";
        settings.gameRules = false;
        GameSession session(settings);
        engine::World& world = session.World();
        std::string loadError;
        const int sink = engine::Log::AddSink([&](engine::LogLevel level, std::string_view text) {
            if (level == engine::LogLevel::Error && loadError.empty()) loadError = text;
        });
        const bool loaded = world.LoadScene(name);
        engine::Log::RemoveSink(sink);
        std::vector<std::string> problems;
        if (!loaded) problems.push_back(loadError.empty() ? "cannot be loaded" : loadError);
        else {
            problems = CheckLevel(world.ActiveScene(), &session.Systems().nav);
            for (std::string& p : CheckShortCuts(world.ActiveScene())) problems.push_back(std::move(p));
        }
        if (problems.empty()) continue;
        ++broken;
        for (const std::string& p : problems) std::fprintf(stderr, "scene \"%s\": %s\n", name.c_str(), p.c_str());
    }
    std::printf("levelcheck: %zu scenes, %d broken\n", scenes.size(), broken);
    return broken == 0 ? 0 : 1;
}
