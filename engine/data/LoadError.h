#pragma once
// A fault in a scene or template file: which file, where inside it, and what was wrong.
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

// A place as shown in messages: a path of more than 12 steps keeps its first 6 and last 4,
// so that a fault deep in a nested file still gives a readable line.
inline std::string ShownPath(const std::string& path) {
    std::vector<std::size_t> slashes;
    for (std::size_t i = 0; i < path.size(); ++i)
        if (path[i] == '/') slashes.push_back(i);
    if (slashes.size() <= 12) return path;
    return path.substr(0, slashes[6]) + "/...(" + std::to_string(slashes.size() - 10) + " more steps)..." +
           path.substr(slashes[slashes.size() - 4]);
}

class LoadError : public std::runtime_error {
public:
    LoadError(std::string file, std::string where, std::string what)
        : std::runtime_error(file + ": " + (where.empty() ? "" : ShownPath(where) + ": ") + what),
          file(std::move(file)), where(std::move(where)), problem(std::move(what)) {}

    std::string file;
    std::string where;
    std::string problem;
};

} // namespace engine
