#pragma once
// A fault in a scene or template file: which file, where inside it, and what was wrong.
#include <stdexcept>
#include <string>

namespace engine {

class LoadError : public std::runtime_error {
public:
    LoadError(std::string file, std::string where, std::string what)
        : std::runtime_error(file + ": " + (where.empty() ? "" : where + ": ") + what),
          file(std::move(file)), where(std::move(where)), problem(std::move(what)) {}

    std::string file;
    std::string where;
    std::string problem;
};

} // namespace engine
