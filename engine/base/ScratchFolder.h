#pragma once
// A fresh folder of its own under the system's temporary folder, removed with its contents at
// scope end: for tools and tests that need a progress store or files nobody else sees.
#include <filesystem>
#include <random>
#include <string>

namespace engine {

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& prefix = "paverun-") {
        std::random_device rd;
        _path = std::filesystem::temp_directory_path() / (prefix + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(_path);
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string Path() const { return _path.string(); }
    std::string File(const std::string& name) const { return (_path / name).string(); }

private:
    std::filesystem::path _path;
};

} // namespace engine
