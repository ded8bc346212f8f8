/*
 * Ties the label's two enums to the names used in files and registers the label's fields. The
 * codecs' Read goes through the Parse functions and their Write through the Name functions. Both
 * directions share one table per enum, so a written name reads back as the same value.
 */
#include "engine/render/TextMesh.h"

#include <array>

namespace engine {

namespace {
// Indexed by the enum's value, so the order has to match TextAnchor: MiddleCenter is 4, and entry
// 4 is "MiddleCenter".
constexpr std::array<std::string_view, 9> kAnchors = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                                       "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                       "LowerLeft",  "LowerCenter",  "LowerRight"};
constexpr std::array<std::string_view, 3> kAlignments = {"Left", "Center", "Right"};

template <class Names>
std::string Choices(const Names& names) {
    std::string out;
    for (auto n : names) out += (out.empty() ? "" : ", ") + std::string(n);
    return out;
}
} // namespace

std::string_view TextAnchorName(TextAnchor anchor) { return kAnchors[std::size_t(anchor)]; }

// The match is exact and case-sensitive; "middlecenter" gives nullopt.
std::optional<TextAnchor> ParseTextAnchor(std::string_view name) {
    for (std::size_t i = 0; i < kAnchors.size(); ++i)
        if (kAnchors[i] == name) return TextAnchor(i);
    return std::nullopt;
}

std::string_view TextAlignmentName(TextAlignment alignment) { return kAlignments[std::size_t(alignment)]; }

std::optional<TextAlignment> ParseTextAlignment(std::string_view name) {
    for (std::size_t i = 0; i < kAlignments.size(); ++i)
        if (kAlignments[i] == name) return TextAlignment(i);
    return std::nullopt;
}

void FieldCodec<TextAnchor>::Read(const Json& j, TextAnchor& v, FieldReader& r) {
    // A value that is not a string takes the same path as an unknown name.
    const auto parsed = j.is_string() ? ParseTextAnchor(j.get<std::string>()) : std::nullopt;
    // Fail must not return here, since the next line dereferences the optional.
    if (!parsed) r.Fail("expected one of " + Choices(kAnchors));
    v = *parsed;
}

void FieldCodec<TextAlignment>::Read(const Json& j, TextAlignment& v, FieldReader& r) {
    const auto parsed = j.is_string() ? ParseTextAlignment(j.get<std::string>()) : std::nullopt;
    if (!parsed) r.Fail("expected one of " + Choices(kAlignments));
    v = *parsed;
}

void RegisterTextMesh(ComponentRegistry& registry) {
    registry.Add<TextMesh>("TextMesh")
        .Field("text", &TextMesh::text)
        .Field("fontSize", &TextMesh::fontSize)
        .Field("characterSize", &TextMesh::characterSize)
        .Field("lineSpacing", &TextMesh::lineSpacing)
        .Field("color", &TextMesh::color)
        .Field("anchor", &TextMesh::anchor)
        .Field("alignment", &TextMesh::alignment);
}

} // namespace engine
