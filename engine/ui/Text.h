#pragma once
// A text label: UTF-8 text in any script, drawn with a font at a size and aligned in the
// widget's rectangle. Labels let the pointer through unless told otherwise, so a caption on
// a button does not hide the button from a tap.
//
// A label keeps to its rectangle: with `wrap` long lines break at spaces (anywhere in a
// word longer than the width, and between the characters of scripts without spaces); what
// still does not fit is shortened and ends in an ellipsis, unless `overflow` lets it run out.
#include <string>

#include "engine/ui/Alignment.h"
#include "engine/ui/Graphic.h"

namespace engine {

enum class TextOverflow { Ellipsis, Overflow };

class Text : public Graphic {
public:
    Text() { raycastTarget = false; }

    std::string text;
    // Font name in the assets; empty is the default font (one that covers CJK).
    std::string font;
    int fontSize = 40;
    Alignment alignment = Alignment::UpperLeft;
    bool wrap = false;
    TextOverflow overflow = TextOverflow::Ellipsis;
    // Distance between lines, in lines.
    float lineSpacing = 1.0f;
};

} // namespace engine
