#pragma once
// Where the game keeps what it writes (preferences, logs, analytics): the folder given on
// the command line, else $XDG_DATA_HOME/<app>, else ~/.local/share/<app>.
#include <optional>
#include <string>

namespace engine {

// The folder to use; `overridePath` (from --data-dir) wins when not empty.
std::string ResolveDataFolder(const std::string& appName, const std::string& overridePath);

// Creates the folder and its parents; folders created here get mode 0700 (the data is the
// player's own). Returns an error text on failure.
std::optional<std::string> EnsureDataFolder(const std::string& path);

// The data folder of this run, set once by the application; empty until then.
const std::string& CurrentDataFolder();
void SetCurrentDataFolder(std::string path);

} // namespace engine
