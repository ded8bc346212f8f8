// The gallery: the tool writes a picture of every skin, brick style and course, and the
// pictures tell every skin and every brick style apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <nlohmann/json.hpp>
#include <stb/stb_image.h>

#include "game/core/GameConst.h"
#include "support/Files.h"
#include "support/GlWindow.h"
#include "support/TempDir.h"
#include "tools/Gallery.h"

namespace fs = std::filesystem;

namespace {

// The gallery's own measure of "alike" (kAlikeBelow, whose comment says why).
constexpr double kAlike = kAlikeBelow;

// A PNG's size and how many colours it holds (a blank picture holds one or two).
struct PngInfo {
    // The defaults stand for a file that could not be read: no size and no colours, which fails
    // the callers' checks.
    int width = 0, height = 0;
    std::size_t colours = 0;
    // True when the top left pixel is fully transparent.
    bool clearCorner = false;
};

// Loads a picture and measures it. A missing or unreadable file gives the default PngInfo and not
// an error, so callers see a size of 0 by 0.
PngInfo Inspect(const fs::path& file) {
    PngInfo info;
    int channels = 0;
    // The last argument asks for four channels whatever the file holds, which is why the loop
    // below can step by 4 and alpha is always there.
    stbi_uc* pixels = stbi_load(file.c_str(), &info.width, &info.height, &channels, 4);
    if (!pixels) return {};
    std::set<std::uint32_t> seen;
    for (int i = 0; i < info.width * info.height; ++i) {
        std::uint32_t rgba = 0;
        // Packs the four bytes into one number, red highest and alpha lowest, so that pixels
        // differing only in alpha count as different colours.
        for (int c = 0; c < 4; ++c) rgba = rgba << 8 | pixels[i * 4 + c];
        seen.insert(rgba);
    }
    info.colours = seen.size();
    // Byte 3 is the first pixel's alpha; it has to be read before the pixels are freed.
    info.clearCorner = pixels[3] == 0;
    stbi_image_free(pixels);
    return info;
}

// Runs the gallery tool as a separate program. Each test gets its own folder, so the files one
// test makes are not seen by the next.
struct GalleryTool : ::testing::Test {
    testsupport::TempDir dir;

    // Runs the tool without a visible window and returns its exit code. Each run overwrites
    // stderr.txt, so Errors() speaks of the latest run only.
    int Run(const std::string& args) {
        return testsupport::ExitCodeOf("SDL_VIDEODRIVER=offscreen " + std::string(PAVERUN_GALLERY) + " " + args + " 2>" +
                                       dir.File("stderr.txt") + " >/dev/null");
    }
    std::string Errors() const { return testsupport::ReadBytes(dir.File("stderr.txt")); }
};

TEST_F(GalleryTool, WritesEveryPictureAtTheAskedSizeAndNoneIsBlank) {
    const fs::path out = dir.File("gallery/new"); // made by the tool, parents too
    ASSERT_EQ(Run("--size 96 " + out.string()), 0) << Errors();
    EXPECT_EQ(Errors(), "") << "no errors, no look-alikes";
    std::size_t files = 0;
    // Only the count matters, hence the unused entry. Together with the names checked below it
    // shows that there is no extra file: 24 skins, 24 bricks and 25 courses make 73.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(out)) ++files;
    EXPECT_EQ(files, 24u + 24u + 25u);
    auto expect = [&](const std::string& name, int w, int h) {
        const PngInfo info = Inspect(out / name);
        EXPECT_EQ(info.width, w) << name;
        EXPECT_EQ(info.height, h) << name;
        EXPECT_GT(info.colours, 50u) << name << " is blank";
    };
    for (int id = 0; id < 24; ++id) expect("skin-" + std::to_string(id) + ".png", 96, 96);
    for (int id = 0; id < 24; ++id) expect("brick-" + std::to_string(id) + ".png", 96, 96);
    // Scenes are numbered from 1, unlike skins and bricks, and their pictures are upright, 135 by
    // 180, where the others are square at the asked size.
    for (int scene = 1; scene <= 25; ++scene) expect("course-" + std::to_string(scene) + ".png", 135, 180);
}

TEST_F(GalleryTool, StoreModeWritesTheTilePicturesOnAClearBackground) {
    ASSERT_EQ(Run("--store " + dir.Path()), 0) << Errors();
    for (const char* kind : {"skin", "brick"})
        for (int id = 0; id < 24; ++id) {
            const std::string name = std::string("store/") + kind + "-" + std::to_string(id) + ".png";
            const PngInfo info = Inspect(fs::path(dir.Path()) / name);
            EXPECT_EQ(info.width, 200) << name;
            EXPECT_EQ(info.height, 150) << name;
            EXPECT_GT(info.colours, 50u) << name;
            EXPECT_TRUE(info.clearCorner) << name << ": the tile shows through around the subject";
        }
    // Store mode leaves out the courses, as the store has tiles for skins and bricks only.
    EXPECT_FALSE(fs::exists(fs::path(dir.Path()) / "store/course-1.png"));
}

TEST_F(GalleryTool, BadUsageIsOneClearErrorAndExitCodeTwo) {
    // An ordinary file used as a parent folder in the last case, where making a folder inside it
    // has to fail.
    const std::string file = dir.File("a-file");
    std::ofstream(file) << "x";
    // `says` is a part of the expected message, enough to tell which check refused the arguments.
    const struct {
        std::string args, says;
    } cases[] = {
        {"", "no output folder given"},
        {"--size 8 " + dir.File("o"), "--size takes"},
        {"--size big " + dir.File("o"), "--size takes"},
        {"--only hats " + dir.File("o"), "--only takes skins, bricks or courses"},
        {"--colour red " + dir.File("o"), "unknown or incomplete argument \"--colour\""},
        {"--assets " + dir.File("nowhere") + " " + dir.File("o"), "is not a game assets folder"},
        {file + "/inside", "cannot make the folder"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.args), 2) << c.args;
        // rfind from position 0 can match only at the very start, so this asks whether the output
        // begins with the prefix.
        EXPECT_EQ(Errors().rfind("[E] gallery: ", 0), 0u) << c.args << ": " << Errors();
        EXPECT_NE(Errors().find(c.says), std::string::npos) << c.args << ": " << Errors();
    }
    // Most cases name this folder as their output, so it would exist if any of them had got as far
    // as writing.
    EXPECT_FALSE(fs::exists(dir.File("o"))) << "nothing written on bad usage";
}

// The store's tile for item k shows the gallery's picture of item k, untinted, and each
// picture is there to show.
TEST(GalleryPictures, EachStoreTileShowsThePictureOfItsOwnItem) {
    using Json = nlohmann::json;
    std::ifstream file(fs::path(PAVERUN_SOURCE_ASSETS) / "ui/StoreUI.json");
    const Json store = Json::parse(file);
    // The object at a path from the template's root ("StoreUI/Panel/...").
    auto find = [&](const std::string& path) -> const Json* {
        // Stands in for the children of an object that has none, so a path going deeper finds
        // nothing and gives a null pointer.
        static const Json none = Json::array();
        const Json* at = nullptr;
        const Json* children = &store.at("objects");
        std::size_t from = 0;
        while (from <= path.size()) {
            // The last name has no slash after it, and min turns "not found" into the path's
            // length. For "StoreUI/Panel", 13 characters long, `from` goes 0, 8, 14 and the loop
            // ends.
            const std::size_t to = std::min(path.find('/', from), path.size());
            const std::string name = path.substr(from, to - from);
            at = nullptr;
            for (const Json& o : *children)
                if (o.value("name", "") == name) at = &o;
            if (!at) return nullptr;
            children = at->contains("children") ? &at->at("children") : &none;
            from = to + 1;
        }
        return at;
    };
    const Json* root = find("StoreUI");
    ASSERT_NE(root, nullptr);
    // The StoreUI component lists the path of each tile, in item order.
    const Json* ui = nullptr;
    for (const Json& c : root->at("components"))
        if (c.value("type", "") == "StoreUI") ui = &c;
    ASSERT_NE(ui, nullptr);
    for (const char* kind : {"skin", "brick"}) {
        const Json& items = ui->at(std::string(kind) + "Items");
        ASSERT_EQ(items.size(), 24u) << kind;
        for (std::size_t k = 0; k < items.size(); ++k) {
            const Json* swatch = find(items[k].get<std::string>() + "/Swatch");
            ASSERT_NE(swatch, nullptr) << items[k];
            const Json* image = nullptr;
            for (const Json& c : swatch->at("components"))
                if (c.value("type", "") == "Image") image = &c;
            ASSERT_NE(image, nullptr) << items[k];
            // The sprite's number is the tile's place in the list, so two swapped tiles or two
            // swapped pictures fail here.
            const std::string sprite = std::string("store/") + kind + "-" + std::to_string(k);
            EXPECT_EQ(image->value("sprite", ""), sprite) << items[k];
            EXPECT_EQ(image->value("color", ""), "#FFFFFF") << items[k] << ": the picture is shown untinted";
            // Inspect reports no colours for a missing file, so this also checks that the picture
            // exists.
            EXPECT_GT(Inspect(fs::path(PAVERUN_SOURCE_ASSETS) / "ui/sprites" / (sprite + ".png")).colours, 50u) << sprite;
        }
    }
}

TEST(GalleryPictures, NoTwoSkinsAndNoTwoBrickStylesLookAlikeButADuplicateDoes) {
    REQUIRE_GL_WINDOW(window);
    testsupport::TempDir data;
    Gallery gallery(PAVERUN_SOURCE_ASSETS, data.Path());
    ASSERT_EQ(gallery.BrickStyles().size(), std::size_t(GameConst::BrickTotalCount));

    std::vector<GalleryPicture> skins, bricks;
    for (int id = 0; id < GameConst::SkinTotalCount; ++id) skins.push_back(gallery.Skin(id, 96, 96));
    for (int id = 0; id < GameConst::BrickTotalCount; ++id) bricks.push_back(gallery.Brick(id, 96, 96));
    // An empty picture has nothing to compare, so the test stops here before asking what looks
    // alike.
    for (const auto* set : {&skins, &bricks})
        for (const GalleryPicture& p : *set) ASSERT_FALSE(p.Empty());
    // Writes the pairs into the failure message, as in " 5~24".
    auto report = [](const std::vector<std::pair<int, int>>& pairs) {
        std::string s;
        for (auto [a, b] : pairs) s += " " + std::to_string(a) + "~" + std::to_string(b);
        return s;
    };
    EXPECT_TRUE(LookAlikes(skins, kAlike).empty()) << "skins alike:" << report(LookAlikes(skins, kAlike));
    EXPECT_TRUE(LookAlikes(bricks, kAlike).empty()) << "brick styles alike:" << report(LookAlikes(bricks, kAlike));

    // The same template once more, and the same style once more: each is caught, and only it.
    skins.push_back(gallery.SkinOf("character/" + GameConst::SkinNames[5], 96, 96, Backdrop::Studio));
    bricks.push_back(gallery.BrickOf(gallery.BrickStyles()[7], 96, 96, Backdrop::Studio));
    // The first 24 pictures have indexes 0 to 23, so the copy is number 24 and the only pair is
    // the original with its copy. This shows that the empty results above do not come from a
    // measure that finds nothing.
    EXPECT_EQ(LookAlikes(skins, kAlike), (std::vector<std::pair<int, int>>{{5, 24}}));
    EXPECT_EQ(LookAlikes(bricks, kAlike), (std::vector<std::pair<int, int>>{{7, 24}}));
    // Exactly 0, not merely below the threshold: the same skin drawn twice, once by number and
    // once by template name, gives the same picture.
    EXPECT_EQ(VisibleDifference(skins[5], skins[24]), 0.0) << "drawing is deterministic";
}

} // namespace
