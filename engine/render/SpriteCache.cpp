/*
 * Loads PNG sprites into GL textures on first request and answers later requests from a map. Get
 * first checks the assets' root, then the map, and only then reads the slice borders and the
 * image. Failures are kept in the map too, so a bad file is not tried again until Clear. Loading
 * and clearing call GL, so both need the context current.
 */
#include "engine/render/SpriteCache.h"

#include <stb/stb_image.h>

#include <nlohmann/json.hpp>

#include "engine/base/AssetReader.h"
#include "engine/base/Log.h"
#include "engine/base/Text.h"

namespace engine {
namespace {
constexpr const char* kSlicesFile = "ui/sprites/slices.json";
}

SpriteCache::~SpriteCache() { Clear(); }

// Invalidates every pointer Get has handed out.
void SpriteCache::Clear() {
    for (auto& [name, sprite] : _sprites)
        if (sprite.texture) glDeleteTextures(1, &sprite.texture);
    _sprites.clear();
    _slices.clear();
    _slicesRead = false;
}

void SpriteCache::ReadSlices() {
    // Set before reading, so a missing or malformed file is not read, or its error logged, for
    // each new sprite.
    _slicesRead = true;
    const AssetReader& assets = AssetReader::Shared();
    if (!assets.Exists(kSlicesFile)) return; // no sprite is sliced
    const std::string where = assets.Root() + "/" + kSlicesFile;
    std::string error;
    const auto text = assets.ReadText(kSlicesFile, &error);
    if (!text) {
        Log::Error(Cat(where, ": ", error));
        return;
    }
    // With exceptions off, bad JSON gives a discarded value, which fails the object test below.
    const nlohmann::json j = nlohmann::json::parse(*text, nullptr, false);
    if (!j.is_object()) {
        Log::Error(Cat(where, ": expected an object {\"<sprite>\": [left, bottom, right, top]}"));
        return;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        const nlohmann::json& v = it.value();
        bool ok = v.is_array() && v.size() == 4;
        // A wrong type or length leaves ok false, so v is indexed only when it holds four
        // elements.
        for (std::size_t i = 0; ok && i < 4; ++i) ok = v[i].is_number() && v[i].get<double>() >= 0;
        if (!ok) {
            Log::Error(Cat(where, ": \"", it.key(), "\": expected [left, bottom, right, top], pixels of 0 or more"));
            continue;
        }
        _slices[it.key()] = Vec4(v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>());
    }
}

const UiSprite* SpriteCache::Get(const std::string& name) {
    const AssetReader& assets = AssetReader::Shared();
    if (assets.Root() != _root) {
        Clear();
        _root = assets.Root();
    }
    if (auto it = _sprites.find(name); it != _sprites.end()) return it->second.texture ? &it->second : nullptr;
    if (!_slicesRead) ReadSlices();
    // The entry goes in before loading: if that fails, its texture stays 0 and the lookup above
    // returns nullptr next time. Later inserts do not move map elements, so the returned pointer
    // lasts until Clear.
    UiSprite& sprite = _sprites[name];
    const std::string relative = "ui/sprites/" + name + ".png";
    const auto path = assets.Locate(relative);
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = path ? stbi_load(path->c_str(), &w, &h, &channels, 4) : nullptr;
    if (!pixels) {
        Log::Error(Cat("UI sprite \"", name, "\": ", assets.Root(), "/", relative,
                       path && assets.Exists(relative) ? Cat(" cannot be read (", stbi_failure_reason(), ")")
                                                       : std::string(" is missing"),
                       "; it draws as a plain rectangle"));
        return nullptr;
    }
    glGenTextures(1, &sprite.texture);
    glBindTexture(GL_TEXTURE_2D, sprite.texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    stbi_image_free(pixels);
    // Only level 0 is uploaded; the default minifying filter wants mipmaps and would leave the
    // texture incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    sprite.width = w;
    sprite.height = h;
    if (auto it = _slices.find(name); it != _slices.end()) sprite.border = it->second;
    return &sprite;
}

} // namespace engine
