#pragma once
// The UI's sprites as GL textures: sprite "coin" is the image assets/ui/sprites/coin.png,
// read once and kept. Sliced sprites take their borders from assets/ui/sprites/slices.json,
// {"<name>": [left, bottom, right, top]} in pixels of the image. A sprite whose file is
// missing or unreadable is one error naming it, and then nothing (the image draws as a
// plain rectangle); the cache starts over when the assets' folder changes.
#include <GLES3/gl3.h>

#include <string>
#include <unordered_map>

#include "engine/base/MathTypes.h"

namespace engine {

struct UiSprite {
    GLuint texture = 0;
    int width = 0, height = 0;
    Vec4 border{0.0f}; // left, bottom, right, top in pixels (0 without slices)
};

class SpriteCache {
public:
    SpriteCache() = default;
    ~SpriteCache();
    SpriteCache(const SpriteCache&) = delete;
    SpriteCache& operator=(const SpriteCache&) = delete;

    // The sprite, or nullptr when it cannot be had (said once per name).
    const UiSprite* Get(const std::string& name);

private:
    void Clear();
    void ReadSlices();

    std::string _root;
    bool _slicesRead = false;
    std::unordered_map<std::string, Vec4> _slices;
    std::unordered_map<std::string, UiSprite> _sprites; // texture 0: known to be missing
};

} // namespace engine
