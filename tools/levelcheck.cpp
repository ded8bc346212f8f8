// Checks that every level scene can hold a race and that its course can be run: start grid,
// finish, podium stands, a path on the navigation mesh from every start slot to the end
// point; every water crossing payable with the bricks before it; every spawner, prop and
// portal on the mesh and reachable; shortcuts robots can take; and no two scenes the same
// course (or of the same shape).
//   levelcheck <assets folder> [--allow-same-courses] [scene ...]   (default: scenes "1" to "25")
// With --allow-same-courses scenes that repeat a course are listed but not counted broken.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/GameSession.h"
#include "engine/base/Log.h"
#include "game/race/CourseFingerprint.h"
#include "game/race/LevelCheck.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: levelcheck <assets folder> [--allow-same-courses] [scene ...]\n");
        return 2;
    }
    engine::Log::SetStderrEnabled(false);
    bool allowSameCourses = false;
    std::vector<std::string> scenes;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--allow-same-courses") allowSameCourses = true;
        else if (arg.rfind("--", 0) == 0) {
            std::fprintf(stderr, "levelcheck: unknown option %s\n", arg.c_str());
            return 2;
        } else scenes.push_back(arg);
    }
    if (scenes.empty())
        for (int i = 1; i <= 25; ++i) scenes.push_back(std::to_string(i));

    int broken = 0;
    std::vector<std::pair<std::string, CourseSignature>> signatures;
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
        if (!loaded) {
            problems.push_back(loadError.empty() ? "cannot be loaded" : loadError);
        } else {
            problems = CheckCourse(world.ActiveScene(), session.Systems().nav);
            signatures.emplace_back(name, SignCourse(world.ActiveScene()));
        }
        if (problems.empty()) continue;
        ++broken;
        for (const std::string& p : problems) std::fprintf(stderr, "scene \"%s\": %s\n", name.c_str(), p.c_str());
    }
    const std::vector<std::string> repeats = SameCourses(signatures);
    for (const std::string& p : repeats) std::fprintf(stderr, "%s%s\n", p.c_str(), allowSameCourses ? " (allowed)" : "");
    if (!allowSameCourses) broken += int(repeats.size());
    const std::string allowed =
        allowSameCourses && !repeats.empty() ? ", " + std::to_string(repeats.size()) + " repeating a course (allowed)" : "";
    std::printf("levelcheck: %zu scenes, %d broken%s\n", scenes.size(), broken, allowed.c_str());
    return broken == 0 ? 0 : 1;
}
