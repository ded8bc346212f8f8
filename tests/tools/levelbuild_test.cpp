// The level builder's navigation bakes, run as the build runs it: on a copy of a shipped
// course in a folder of its own (the game's templates linked in beside the scenes).
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "support/Files.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

struct LevelBuildTest : ::testing::Test {
    testsupport::TempDir dir;
    fs::path levels = dir.File("levels"), assets = dir.File("assets"), scenes = dir.File("assets/scenes");

    LevelBuildTest() {
        fs::create_directories(levels);
        fs::create_directories(scenes);
        fs::copy_file(fs::path(PAVERUN_SOURCE_ASSETS) / "../levels/1.json", levels / "1.json");
        for (const auto& entry : fs::directory_iterator(PAVERUN_SOURCE_ASSETS))
            if (entry.path().filename() != "scenes") fs::create_directory_symlink(entry.path(), assets / entry.path().filename());
    }

    int Run(const std::string& args) {
        return testsupport::ExitCodeOf(std::string(LEVELBUILD) + " " + args + " " + levels.string() + " " +
                                       scenes.string() + " 2>" + dir.File("stderr.txt") + " >/dev/null");
    }
    std::string Errors() const { return testsupport::ReadBytes(dir.File("stderr.txt")); }
};

TEST_F(LevelBuildTest, CheckFailsOnAMissingOrOutOfDateNavigationBake) {
    ASSERT_EQ(Run(""), 0) << Errors();
    const std::string bake = testsupport::ReadBytes((scenes / "1.nav").string());
    ASSERT_FALSE(bake.empty());
    ASSERT_EQ(Run("--check"), 0) << Errors();

    // Another course's bake in place of this one's: out of date with the scene.
    fs::copy_file(fs::path(PAVERUN_SOURCE_ASSETS) / "scenes/2.nav", scenes / "1.nav", fs::copy_options::overwrite_existing);
    EXPECT_EQ(Run("--check"), 1);
    EXPECT_NE(Errors().find((scenes / "1.nav").string() + " is out of date with scene \"1\""), std::string::npos) << Errors();
    fs::remove(scenes / "1.nav");
    EXPECT_EQ(Run("--check"), 1);
    EXPECT_NE(Errors().find((scenes / "1.nav").string() + " is missing"), std::string::npos) << Errors();

    ASSERT_EQ(Run(""), 0) << Errors();
    EXPECT_EQ(testsupport::ReadBytes((scenes / "1.nav").string()), bake) << "a fresh bake gives the same bytes";
    EXPECT_EQ(Run("--check"), 0) << Errors();
}

} // namespace
