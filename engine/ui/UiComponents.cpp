/*
 * Connects the UI classes to their form in JSON files. RegisterUiComponents gives the registry
 * each component's type name and the members a file may set, while the FieldCodec specialisations
 * convert the enumerations and Padding. The enumerations share one reader, ReadEnum, and one name
 * table each, which serves reading and writing alike. The strings here are the file format itself,
 * so changing one changes which files can be read.
 */
#include "engine/ui/UiComponents.h"

#include <array>
#include <string_view>

#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/GridLayoutGroup.h"
#include "engine/ui/InputField.h"
#include "engine/ui/LinearLayoutGroup.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"

namespace engine {
namespace {

// In this and the tables below, a name's index is the numeric value of its enumerator: ReadEnum
// casts the index to the enumeration and Write indexes by the value. A new enumerator needs its
// name at the same place and a larger array size.
constexpr std::array<std::string_view, 9> kAlignmentNames = {
    "UpperLeft", "UpperCenter", "UpperRight", "MiddleLeft", "MiddleCenter",
    "MiddleRight", "LowerLeft", "LowerCenter", "LowerRight"};
constexpr std::array<std::string_view, 4> kFillMethodNames = {"None", "Horizontal", "Vertical", "Radial360"};
constexpr std::array<std::string_view, 2> kImageTypeNames = {"Simple", "Sliced"};
constexpr std::array<std::string_view, 2> kTextOverflowNames = {"Ellipsis", "Overflow"};
constexpr std::array<std::string_view, 2> kScaleModeNames = {"Expand", "MatchWidthOrHeight"};

// Takes a number or a name; N comes from the table, so the range check follows the table's length.
template <class E, std::size_t N>
void ReadEnum(const Json& j, E& v, FieldReader& r, const std::array<std::string_view, N>& names) {
    if (j.is_number_integer()) {
        const long long i = j.get<long long>();
        // Checked as a wide signed integer before the cast, so a negative or too large number is
        // not turned into an enumerator.
        if (i < 0 || i >= (long long)N) r.Fail("enum value out of range");
        v = E(i);
        return;
    }
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        // The match is exact, including case: "middlecenter" is not found and ends in the failure
        // below.
        for (std::size_t i = 0; i < N; ++i)
            if (names[i] == s) {
                v = E(i);
                return;
            }
    }
    // Reached by an unknown name and by any other kind of JSON value, a fraction such as 1.5
    // included. For ImageType the message reads "expected one of Simple Sliced".
    std::string expected = "expected one of";
    for (std::string_view n : names) {
        expected += ' ';
        expected.append(n);
    }
    r.Fail(expected);
}

} // namespace

void FieldCodec<Alignment>::Read(const Json& j, Alignment& v, FieldReader& r) { ReadEnum(j, v, r, kAlignmentNames); }
// Writes the name even if the file gave a number: an alignment read as 4 is written as
// "MiddleCenter". The table lookup has no bounds check, so the value must be one the table covers.
Json FieldCodec<Alignment>::Write(const Alignment& v, const FieldWriter&) { return std::string(kAlignmentNames[int(v)]); }

void FieldCodec<CanvasScaleMode>::Read(const Json& j, CanvasScaleMode& v, FieldReader& r) {
    ReadEnum(j, v, r, kScaleModeNames);
}
Json FieldCodec<CanvasScaleMode>::Write(const CanvasScaleMode& v, const FieldWriter&) {
    return std::string(kScaleModeNames[int(v)]);
}

void FieldCodec<FillMethod>::Read(const Json& j, FillMethod& v, FieldReader& r) { ReadEnum(j, v, r, kFillMethodNames); }
Json FieldCodec<FillMethod>::Write(const FillMethod& v, const FieldWriter&) { return std::string(kFillMethodNames[int(v)]); }

void FieldCodec<ImageType>::Read(const Json& j, ImageType& v, FieldReader& r) { ReadEnum(j, v, r, kImageTypeNames); }
Json FieldCodec<ImageType>::Write(const ImageType& v, const FieldWriter&) { return std::string(kImageTypeNames[int(v)]); }

// By number, 0 is Ellipsis and 1 is Overflow, in the order the enumeration declares them.
void FieldCodec<TextOverflow>::Read(const Json& j, TextOverflow& v, FieldReader& r) { ReadEnum(j, v, r, kTextOverflowNames); }
Json FieldCodec<TextOverflow>::Write(const TextOverflow& v, const FieldWriter&) { return std::string(kTextOverflowNames[int(v)]); }

void FieldCodec<Padding>::Read(const Json& j, Padding& v, FieldReader& r) {
    if (!j.is_object()) r.Fail("expected {\"left\", \"right\", \"top\", \"bottom\"}");
    // Sides are gathered in a fresh Padding, so a side the file omits gets Padding's own default
    // and not what v held before. v is assigned only once every key has been read.
    Padding p;
    for (auto it = j.begin(); it != j.end(); ++it) {
        float* side = it.key() == "left"     ? &p.left
                      : it.key() == "right"  ? &p.right
                      : it.key() == "top"    ? &p.top
                      : it.key() == "bottom" ? &p.bottom
                                             : nullptr;
        // An unknown key is an error and not skipped, so a misspelt side does not go unnoticed.
        // The next line dereferences side and so depends on Fail not returning.
        if (!side) r.Fail("unknown padding side \"" + it.key() + "\"");
        FieldCodec<float>::Read(it.value(), *side, r);
    }
    v = p;
}

Json FieldCodec<Padding>::Write(const Padding& v, const FieldWriter&) {
    // All four sides are written, including those the file that was read left out.
    return Json{{"left", v.left}, {"right", v.right}, {"top", v.top}, {"bottom", v.bottom}};
}

// A member declared in a base class has a pointer type that names the base, so its value type is
// spelled out, as in Field<Color>, to let the pointer convert to the derived class. Members of the
// class itself need no such argument.
void RegisterUiComponents(ComponentRegistry& registry) {
    // These five members are all the layout state a RectTransform holds; its rectangles are
    // computed from them and are not fields.
    registry.Add<RectTransform>("RectTransform")
        .Field("anchorMin", &RectTransform::anchorMin)
        .Field("anchorMax", &RectTransform::anchorMax)
        .Field("pivot", &RectTransform::pivot)
        .Field("anchoredPosition", &RectTransform::anchoredPosition)
        .Field("sizeDelta", &RectTransform::sizeDelta);
    registry.Add<Canvas>("Canvas")
        .Field("referenceResolution", &Canvas::referenceResolution)
        .Field("scaleMode", &Canvas::scaleMode)
        .Field("match", &Canvas::match)
        .Field("sortOrder", &Canvas::sortOrder);
    // Has no fields: hit testing asks only whether a running RectMask is on the object.
    registry.Add<RectMask>("RectMask");

    // Graphic's fields are named through the derived type, which the registry's field
    // list is typed on.
    registry.Add<Image>("Image")
        .Field<Color>("color", &Image::color)
        .Field<bool>("raycastTarget", &Image::raycastTarget)
        .Field("sprite", &Image::sprite)
        .Field("imageType", &Image::imageType)
        .Field("fillMethod", &Image::fillMethod)
        .Field("fillOrigin", &Image::fillOrigin)
        .Property("fillAmount", &Image::FillAmount, &Image::SetFillAmount);
    // The constructor of Text turns raycastTarget off, so a label that should take presses has to
    // set it to true.
    registry.Add<Text>("Text")
        .Field<Color>("color", &Text::color)
        .Field<bool>("raycastTarget", &Text::raycastTarget)
        .Field("text", &Text::text)
        .Field("font", &Text::font)
        .Field("fontSize", &Text::fontSize)
        .Field("alignment", &Text::alignment)
        .Field("wrap", &Text::wrap)
        .Field("overflow", &Text::overflow)
        .Field("lineSpacing", &Text::lineSpacing);

    // The click event is not a field, so handlers are attached in code.
    registry.Add<Button>("Button")
        .Field("interactable", &Button::interactable)
        .Field("isDefault", &Button::isDefault);
    registry.Add<InputField>("InputField")
        .Field("text", &InputField::text)
        .Field("characterLimit", &InputField::characterLimit)
        .Field("interactable", &InputField::interactable)
        .Field("selectOnFocus", &InputField::selectOnFocus)
        .Field("textComponent", &InputField::textComponent)
        .Field("placeholder", &InputField::placeholder);
    // onValueChanged is left to code as well. The starting scroll position comes from the
    // content's own anchoredPosition.
    registry.Add<ScrollRect>("ScrollRect")
        .Field("content", &ScrollRect::content)
        .Field("viewport", &ScrollRect::viewport)
        .Field("horizontal", &ScrollRect::horizontal)
        .Field("vertical", &ScrollRect::vertical);

    // The axis is no field: it is fixed by the constructor, so the type name in the file chooses
    // between row and column. Spacing is declared in LinearLayoutGroup and the other three members
    // further up, so all four name their value type.
    registry.Add<HorizontalLayoutGroup>("HorizontalLayoutGroup")
        .Field<Padding>("padding", &HorizontalLayoutGroup::padding)
        .Field<Alignment>("childAlignment", &HorizontalLayoutGroup::childAlignment)
        .Field<bool>("fitContent", &HorizontalLayoutGroup::fitContent)
        .Field<float>("spacing", &HorizontalLayoutGroup::spacing);
    registry.Add<VerticalLayoutGroup>("VerticalLayoutGroup")
        .Field<Padding>("padding", &VerticalLayoutGroup::padding)
        .Field<Alignment>("childAlignment", &VerticalLayoutGroup::childAlignment)
        .Field<bool>("fitContent", &VerticalLayoutGroup::fitContent)
        .Field<float>("spacing", &VerticalLayoutGroup::spacing);
    // Here spacing is the grid's own member, unlike in the two groups above, so its type is
    // deduced along with those of cellSize and constraintCount.
    registry.Add<GridLayoutGroup>("GridLayoutGroup")
        .Field<Padding>("padding", &GridLayoutGroup::padding)
        .Field<Alignment>("childAlignment", &GridLayoutGroup::childAlignment)
        .Field<bool>("fitContent", &GridLayoutGroup::fitContent)
        .Field("cellSize", &GridLayoutGroup::cellSize)
        .Field("spacing", &GridLayoutGroup::spacing)
        .Field("constraintCount", &GridLayoutGroup::constraintCount);
}

} // namespace engine
