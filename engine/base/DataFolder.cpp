/*
 * Chooses the folder for the game's own files from the override or the environment, creates it on
 * request, and holds the path set for this run.
 */
#include "engine/base/DataFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace engine {

std::string ResolveDataFolder(const std::string& appName, const std::string& overridePath) {
    if (!overridePath.empty()) return overridePath;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored and HOME decides: with HOME=/home/p and the name "game"
    // the result is /home/p/.local/share/game.
    if (xdg && *xdg && xdg[0] == '/') return std::string(xdg) + "/" + appName;
    const char* home = std::getenv("HOME");
    const std::string base = (home && *home) ? home : ".";
    return base + "/.local/share/" + appName;
}

std::optional<std::string> EnsureDataFolder(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::is_directory(path, ec)) return std::nullopt;
    // Create each missing level ourselves so that every new folder gets mode 0700.
    fs::path current;
    for (const auto& part : fs::path(path)) {
        current /= part;
        if (fs::is_directory(current, ec)) continue;
        // EEXIST is tolerated because another process may create the folder after the check above.
        // If a plain file holds the name instead, a deeper mkdir or the final check reports it.
        if (::mkdir(current.c_str(), 0700) != 0 && errno != EEXIST)
            return "cannot create " + current.string() + ": " + std::strerror(errno);
    }
    if (!fs::is_directory(path, ec)) return path + " is not a folder";
    return std::nullopt;
}

namespace {
std::string& CurrentFolderStorage() {
    static std::string folder;
    return folder;
}
} // namespace

const std::string& CurrentDataFolder() { return CurrentFolderStorage(); }
void SetCurrentDataFolder(std::string path) { CurrentFolderStorage() = std::move(path); }

} // namespace engine
