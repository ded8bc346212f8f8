#pragma once
// How a surface looks: a colour, lit or unlit, an optional texture name and an optional
// special shader ("water": a moving surface that catches the sun). Renderers hold
// their own copy, so changing one object's colour never changes another's.
//
// A lit surface may also carry a pattern drawn by the shader from the mesh's own
// coordinates (no texture): stripes, dots, wood, stone... in `color` and `color2`, with
// darkened edges (`bevel`) so that a box reads as a brick even when small on screen.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "engine/base/MathTypes.h"

namespace engine {

// The shader's surface patterns; the values are what the shader switches on.
enum class SurfacePattern : int {
    None, // a plain colour, drawn by the cheaper program
    Solid,
    Bricks,
    Stripes,
    Diagonal,
    Dots,
    Checker,
    Wood,
    Stone,
    Marble,
    Waves,
    Stars,
    Hearts,
    Rainbow,
    Zigzag,
    Honeycomb,
    Grass,
    Ice,
    Lava,
    Glass,
    Circuit,
    Plaid,
    Gem,
    Rivets,
    Confetti,
};

// Names in files, in the order of the enum ("" is None).
inline constexpr std::array<std::string_view, 25> kSurfacePatternNames = {
    "",      "solid", "bricks",  "stripes", "diagonal", "dots",  "checker", "wood",  "stone",
    "marble", "waves", "stars",  "hearts",  "rainbow",  "zigzag", "honeycomb", "grass", "ice",
    "lava",  "glass", "circuit", "plaid",   "gem",      "rivets", "confetti"};

inline std::string_view SurfacePatternName(SurfacePattern p) { return kSurfacePatternNames[std::size_t(p)]; }
inline std::optional<SurfacePattern> SurfacePatternByName(std::string_view name) {
    for (std::size_t i = 0; i < kSurfacePatternNames.size(); ++i)
        if (kSurfacePatternNames[i] == name) return SurfacePattern(i);
    return std::nullopt;
}

struct Material {
    std::string name;
    Color color;
    bool unlit = false;
    std::string texture; // asset name, empty for none
    std::string shader;  // empty for the standard lit or unlit surface
    // The pattern and its look; they count only for lit surfaces with a pattern.
    SurfacePattern pattern = SurfacePattern::None;
    Color color2{1, 1, 1, 1}; // the pattern's second colour (the glow's colour too)
    float scale = 1;          // pattern repeats per unit of the mesh's longest side, > 0
    float shine = 0;          // 0 matte .. 1 glossy
    float metal = 0;          // 0 painted .. 1 metal (tinted highlights, mirrored sky)
    float glow = 0;           // 0 .. 1: the pattern's second colour lights itself
    float bevel = 0;          // darkened edge, as a share of the longest side: 0 .. 0.25
    bool operator==(const Material&) const = default;
};

} // namespace engine
