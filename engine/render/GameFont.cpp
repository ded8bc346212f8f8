/*
 * Loads the shared font on demand, remembering the last path that failed.
 */
#include "engine/render/GameFont.h"

#include <string>

#include "engine/base/AssetReader.h"
#include "engine/text/Font.h"

namespace engine {

bool EnsureGameFont() {
    Font& font = Font::Shared();
    if (font.IsLoaded()) return true;
    static std::string failedPath;
    const std::string path = AssetReader::Shared().Root() + "/fonts/ui.ttf";
    // Another assets root gives another path, so loading is tried again.
    if (path == failedPath) return false;
    if (font.Load(path)) return true;
    failedPath = path;
    return false;
}

} // namespace engine
