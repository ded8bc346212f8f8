// Time to open a level scene (World::LoadScene: build the objects, open the navigation mesh,
// run their creation hooks), with the navigation mesh the level builder baked and with it
// built at load as before bakes. Median of several loads of each of scenes 1 to 5.
//   bench_load [assets folder]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/GameSession.h"
#include "engine/base/Log.h"
#include "engine/prefs/PrefsStore.h"
#include "engine/scene/World.h"
#include "game/core/StaticNameMgr.h"

namespace {

constexpr int kLoads = 9;

double MedianLoadMillis(GameSession& session, const std::string& scene) {
    std::vector<double> ms;
    for (int i = 0; i < kLoads; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!session.World().LoadScene(scene)) return -1;
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        session.World().LoadScene("boot"); // the next load starts from an empty scene again
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    engine::Log::SetStderrEnabled(false);
    const std::filesystem::path data = std::filesystem::temp_directory_path() / "paverun-bench-load";
    std::filesystem::remove_all(data);
    {
        SessionSettings s;
        s.dataDir = data.string();
        s.assetsDir = argc > 1 ? argv[1] : PAVERUN_SOURCE_ASSETS;
        s.firstScene = "";
        GameSession session(s);
        engine::PrefsStore::Shared().SetInt("LevelId", 1);
        StaticNameMgr::Instance().Init(nullptr);
        std::printf("%-6s %12s %12s %10s\n", "scene", "baked ms", "built ms", "saved ms");
        for (int scene = 1; scene <= 5; ++scene) {
            const std::string name = std::to_string(scene);
            session.Systems().nav.SetBakesUsed(true);
            const double baked = MedianLoadMillis(session, name);
            session.Systems().nav.SetBakesUsed(false);
            const double built = MedianLoadMillis(session, name);
            std::printf("%-6s %12.1f %12.1f %10.1f\n", name.c_str(), baked, built, built - baked);
        }
    }
    std::filesystem::remove_all(data);
    return 0;
}
