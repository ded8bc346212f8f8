#pragma once
// The level builder's navigation bakes: the mesh of each scene it writes, stored beside it
// as <scene>.nav (see engine/nav/NavMeshBake.h), and the check that a stored one is what a
// fresh bake of the scene makes.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

class GameSession;

class NavBaker {
public:
    // `scenesFolder` is the scenes/ folder of an assets folder (its templates are beside it).
    explicit NavBaker(std::filesystem::path scenesFolder);
    ~NavBaker();

    // The bake of scene `name` as its file stands; nothing, with `error` empty, for a scene
    // without surfaces; nothing, with `error` set, when the scene cannot be built.
    std::optional<std::string> Bake(const std::string& name, std::string& error);

    // Writes (or with `check`, compares) <name>.nav; a scene without surfaces has none. The
    // number of problems, each printed on stderr naming the file.
    int Update(const std::string& name, bool check);

private:
    std::filesystem::path _scenes;
    std::unique_ptr<GameSession> _session; // made on first use: no game rules, no store
};
