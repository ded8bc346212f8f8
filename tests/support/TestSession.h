#pragma once
// A game session's settings for a test, and where the checkout's assets are.
#include <cstdlib>
#include <string>

#include "app/GameSession.h"

namespace testsupport {

// The session's settings for a test: `assets` and `data` as given, seed 7, no scene.
inline SessionSettings TestSession(const std::string& assets, const std::string& data,
                                   engine::AdNetwork* ads = nullptr) {
    SessionSettings s;
    s.assetsDir = assets;
    s.dataDir = data;
    s.seed = 7;
    s.firstScene = "";
    s.adNetwork = ads;
    return s;
}

// The checkout's assets folder.
inline std::string RepoAssets() {
    const char* repo = std::getenv("PAVERUN_ASSETS");
    return repo ? repo : "assets";
}

} // namespace testsupport
