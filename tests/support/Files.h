#pragma once
// What tests read back from the files and processes they start.
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace testsupport {

// The whole file as bytes; empty when it cannot be read.
inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Runs a shell command; its exit code, or -1 when it did not exit (a signal ended it).
inline int ExitCodeOf(const std::string& command) {
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace testsupport
