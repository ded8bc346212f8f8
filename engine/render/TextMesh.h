#pragma once
// A text label placed in the 3D scene (the multiplier on a score platform): UTF-8 text
// drawn in the object's x-y plane, facing -z, one line per '\n'. Files name the anchor and
// the alignment as written here ("MiddleCenter", "Center").
#include <optional>
#include <string>
#include <string_view>

#include "engine/base/MathTypes.h"
#include "engine/data/ComponentRegistry.h"
#include "engine/data/FieldCodec.h"
#include "engine/scene/Component.h"

namespace engine {

// Which point of the text's block sits at the object's position.
enum class TextAnchor {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

// How the lines of a block line up with each other.
enum class TextAlignment { Left, Center, Right };

class TextMesh : public Component {
public:
    std::string text;
    // Size of the glyphs' raster in pixels: sharpness, not size in the scene.
    int fontSize = 48;
    // Height of one line in metres, before the object's scale.
    float characterSize = 1;
    float lineSpacing = 1;
    Color color;
    TextAnchor anchor = TextAnchor::MiddleCenter;
    TextAlignment alignment = TextAlignment::Center;
};

std::string_view TextAnchorName(TextAnchor anchor);
std::optional<TextAnchor> ParseTextAnchor(std::string_view name);
std::string_view TextAlignmentName(TextAlignment alignment);
std::optional<TextAlignment> ParseTextAlignment(std::string_view name);

template <>
struct FieldCodec<TextAnchor> {
    static void Read(const Json& j, TextAnchor& v, FieldReader& r);
    static Json Write(const TextAnchor& v, const FieldWriter&) { return std::string(TextAnchorName(v)); }
};
template <>
struct FieldCodec<TextAlignment> {
    static void Read(const Json& j, TextAlignment& v, FieldReader& r);
    static Json Write(const TextAlignment& v, const FieldWriter&) { return std::string(TextAlignmentName(v)); }
};

// Registers TextMesh (called by RegisterRenderComponents).
void RegisterTextMesh(ComponentRegistry& registry);

} // namespace engine
