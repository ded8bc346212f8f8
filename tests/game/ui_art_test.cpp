// The screens' art: every sprite a screen template names is a file the game can read, and
// every sliced one has borders that fit it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <stb/stb_image.h>

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

struct Use {
    std::string where; // template and object path
    std::string sprite;
    bool sliced = false;
};

// Walks depth first, extending the path at each level, so a failure can name the exact object; one
// without a name shows as "?".
void Collect(const Json& object, const std::string& where, std::vector<Use>& out) {
    const std::string here = where + "/" + object.value("name", "?");
    // A missing key yields an empty array, so objects without components or children need no
    // special case.
    for (const Json& c : object.value("components", Json::array()))
        if (c.value("type", "") == "Image" && !c.value("sprite", "").empty())
            out.push_back({here, c["sprite"], c.value("imageType", "Simple") == "Sliced"});
    for (const Json& child : object.value("children", Json::array())) Collect(child, here, out);
}

std::vector<Use> TemplateSprites() {
    std::vector<Use> uses;
    // The iterator does not descend, so sprites/slices.json below this folder is not taken for a
    // template.
    for (const auto& entry : fs::directory_iterator(fs::path(PAVERUN_SOURCE_ASSETS) / "ui"))
        if (entry.path().extension() == ".json") {
            std::ifstream in(entry.path());
            // Malformed JSON or a missing "objects" key throws and fails the test, so a broken
            // template cannot go unnoticed.
            const Json doc = Json::parse(in);
            for (const Json& o : doc.at("objects")) Collect(o, entry.path().stem().string(), uses);
        }
    return uses;
}

TEST(UiArt, EverySpriteOfTheScreensLoadsAndSlicedOnesHaveBordersThatFit) {
    const fs::path sprites = fs::path(PAVERUN_SOURCE_ASSETS) / "ui" / "sprites";
    std::ifstream slicesFile(sprites / "slices.json");
    ASSERT_TRUE(slicesFile.good());
    const Json slices = Json::parse(slicesFile);
    const std::vector<Use> uses = TemplateSprites();
    // With few or no uses collected, the loop below would pass having checked little or nothing.
    ASSERT_GT(uses.size(), 30u) << "the screens are drawn with sprites";
    std::map<std::string, bool> screens;
    for (const Use& u : uses) {
        // The path starts with the template's file stem: "GameUI/Root/Icon" records "GameUI".
        screens[u.where.substr(0, u.where.find('/'))] = true;
        const fs::path file = sprites / (u.sprite + ".png");
        int w = 0, h = 0, n = 0;
        unsigned char* pixels = stbi_load(file.string().c_str(), &w, &h, &n, 4);
        ASSERT_NE(pixels, nullptr) << u.where << " names \"" << u.sprite << "\": " << file << " does not load";
        stbi_image_free(pixels);
        if (!u.sliced) continue;
        // This must come before the lookup: on a const object, operator[] with an absent key is
        // undefined behaviour.
        ASSERT_TRUE(slices.contains(u.sprite)) << u.where << " slices \"" << u.sprite << "\", which has no borders";
        const Json& b = slices[u.sprite]; // left, bottom, right, top
        // Strictly less, so one pixel must remain to stretch: borders of 10 and 10 fail a width of
        // 20 and pass 21.
        EXPECT_LT(b[0].get<int>() + b[2].get<int>(), w) << u.sprite << ": no middle column left";
        EXPECT_LT(b[1].get<int>() + b[3].get<int>(), h) << u.sprite << ": no middle row left";
    }
    for (const char* screen : {"GameUI", "StartUI", "BalanceUI", "ReviveUI", "StoreUI", "RankItem", "MyRankItem"})
        EXPECT_TRUE(screens.count(screen)) << screen << " uses no sprite";
}

} // namespace
