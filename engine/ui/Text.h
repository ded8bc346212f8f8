#pragma once
// A text label: UTF-8 text in any script, drawn with a font at a size and aligned in the
// widget's rectangle. Labels let the pointer through unless told otherwise, so a caption on
// a button does not hide the button from a tap.
#include <string>

#include "engine/ui/Alignment.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Text : public Graphic {
public:
    Text() { raycastTarget = false; }

    std::string text;
    // Font name in the assets; empty is the default font (one that covers CJK).
    std::string font;
    int fontSize = 40;
    Alignment alignment = Alignment::UpperLeft;
};

} // namespace engine
