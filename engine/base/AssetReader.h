#pragma once
// Read-only access to the packaged assets folder. Paths are relative to it and use '/';
// a path that would leave the folder (absolute, "..", empty parts) is refused.
#include <optional>
#include <string>

namespace engine {

class AssetReader {
public:
    explicit AssetReader(std::string root = "assets") : _root(std::move(root)) {}

    const std::string& Root() const { return _root; }
    void SetRoot(std::string root) { _root = std::move(root); }

    // The file's full location, or nothing when the relative path is not safe.
    std::optional<std::string> Locate(const std::string& relativePath) const;
    bool Exists(const std::string& relativePath) const;
    // The whole file; on failure nothing, with the reason in `error` when given.
    std::optional<std::string> ReadText(const std::string& relativePath, std::string* error = nullptr) const;

    // Reads any file by full location (static data names files that way).
    static std::optional<std::string> ReadFile(const std::string& fullPath, std::string* error = nullptr);

    static bool IsSafeRelativePath(const std::string& relativePath);

    // The packaged assets of this run (root set by the application from --assets).
    static AssetReader& Shared();

private:
    std::string _root;
};

} // namespace engine
