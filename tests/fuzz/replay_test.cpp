// Inputs that once crashed a reader, kept under tests/data/fuzz/<harness>/ and replayed
// through the fuzzing harnesses' own entries: each must now load or be refused with an
// error. The harnesses also check the readers' promises (see fuzz/FuzzTargets.cpp).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <vector>

#include "fuzz/FuzzTargets.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(FuzzReplay, SavedCrashInputsLoadOrAreRefused) {
    const struct {
        const char* harness;
        void (*entry)(const std::uint8_t*, std::size_t);
    } harnesses[] = {{"scene", fuzz::SceneFile}, {"names", fuzz::NameTable}, {"ids", fuzz::IdList}};
    int replayed = 0;
    for (const auto& h : harnesses) {
        const fs::path folder = fs::path(PAVERUN_FUZZ_CASES) / h.harness;
        if (!fs::exists(folder)) continue;
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            SCOPED_TRACE(file.string());
            const auto bytes = ReadBytes(file);
            h.entry(bytes.data(), bytes.size());
            ++replayed;
        }
    }
    EXPECT_GT(replayed, 0) << "no saved inputs under " << PAVERUN_FUZZ_CASES;
}

} // namespace
