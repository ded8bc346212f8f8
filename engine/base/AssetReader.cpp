/*
 * Resolves asset names under a root folder and reads whole files into strings. Relative names pass
 * the textual check in IsSafeRelativePath before they are joined to the root, while ReadFile takes
 * a full path as it is. Failures come back as empty optionals.
 */
#include "engine/base/AssetReader.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace engine {

bool AssetReader::IsSafeRelativePath(const std::string& p) {
    if (p.empty() || p.front() == '/' || p.back() == '/') return false;
    std::size_t start = 0;
    while (start <= p.size()) {
        // Each part between slashes is tested whole: "audio/brick.wav" passes, "audio/../x" fails
        // on its second part and "a//b" on the empty one, while a name such as "a..b" is accepted.
        const std::size_t end = p.find('/', start);
        const std::string part = p.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part.empty() || part == "." || part == ".." || part.find('\\') != std::string::npos ||
            part.find('\0') != std::string::npos)
            return false;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return true;
}

std::optional<std::string> AssetReader::Locate(const std::string& relativePath) const {
    if (!IsSafeRelativePath(relativePath)) return std::nullopt;
    return _root + "/" + relativePath;
}

bool AssetReader::Exists(const std::string& relativePath) const {
    const auto full = Locate(relativePath);
    std::error_code ec;
    // The error_code overload reports a failed lookup as false instead of throwing.
    return full && std::filesystem::is_regular_file(*full, ec);
}

std::optional<std::string> AssetReader::ReadText(const std::string& relativePath, std::string* error) const {
    const auto full = Locate(relativePath);
    if (!full) {
        if (error) *error = "not a safe asset path: \"" + relativePath + "\"";
        return std::nullopt;
    }
    return ReadFile(*full, error);
}

std::optional<std::string> AssetReader::ReadFile(const std::string& fullPath, std::string* error) {
    std::error_code ec;
    // Tested first because on Linux a folder can be opened as a stream and fails only when read.
    if (std::filesystem::is_directory(fullPath, ec)) {
        if (error) *error = fullPath + " is a folder";
        return std::nullopt;
    }
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open " + fullPath + ": " + std::strerror(errno);
        return std::nullopt;
    }
    std::ostringstream out;
    out << in.rdbuf();
    // Only the input stream is tested: an empty file sets the fail bit on `out`, so it still
    // returns an empty string, not an error.
    if (in.bad()) {
        if (error) *error = "cannot read " + fullPath;
        return std::nullopt;
    }
    return out.str();
}

AssetReader& AssetReader::Shared() {
    static AssetReader shared;
    return shared;
}

} // namespace engine
