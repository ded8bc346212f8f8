#pragma once
// Registers the UI toolkit's components for scene and template files, under their class
// names, with every field a file may set:
//
//   {"name": "Play", "components": [
//      {"type": "RectTransform", "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "sizeDelta": [400, 120]},
//      {"type": "Image", "sprite": "ui/button", "color": "#FFCC00"},
//      {"type": "Button", "interactable": true}]}
//
// Enumerations are written by name ("alignment": "MiddleCenter", "fillMethod":
// "Radial360", "scaleMode": "Expand"; their numbers are accepted too) and padding as {"left": 8, "top": 4, ...}.
// References (textComponent, placeholder, content, viewport) are object paths.
// ScrollRect's normalised position is not a field: it follows from where the content is.
//
// Code that registers fields of these types itself must include this header, so that it
// reads them the same way.
#include "engine/data/ComponentRegistry.h"
#include "engine/data/FieldCodec.h"
#include "engine/ui/Alignment.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/LayoutGroup.h"
#include "engine/ui/Text.h"

namespace engine {

void RegisterUiComponents(ComponentRegistry& registry);

template <>
struct FieldCodec<Alignment> {
    static void Read(const Json& j, Alignment& v, FieldReader& r);
    static Json Write(const Alignment& v, const FieldWriter&);
};

template <>
struct FieldCodec<CanvasScaleMode> {
    static void Read(const Json& j, CanvasScaleMode& v, FieldReader& r);
    static Json Write(const CanvasScaleMode& v, const FieldWriter&);
};

template <>
struct FieldCodec<FillMethod> {
    static void Read(const Json& j, FillMethod& v, FieldReader& r);
    static Json Write(const FillMethod& v, const FieldWriter&);
};

template <>
struct FieldCodec<ImageType> {
    static void Read(const Json& j, ImageType& v, FieldReader& r);
    static Json Write(const ImageType& v, const FieldWriter&);
};

template <>
struct FieldCodec<TextOverflow> {
    static void Read(const Json& j, TextOverflow& v, FieldReader& r);
    static Json Write(const TextOverflow& v, const FieldWriter&);
};

template <>
struct FieldCodec<Padding> {
    static void Read(const Json& j, Padding& v, FieldReader& r);
    static Json Write(const Padding& v, const FieldWriter&);
};

} // namespace engine
