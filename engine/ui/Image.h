#pragma once
// A sprite drawn over the widget's rectangle, tinted by its colour. A filled image shows
// only a fraction of itself (a progress bar, a countdown ring): fillMethod says how it is
// cut, fillOrigin where the visible part starts, fillAmount how much of it shows.
#include <string>

#include "engine/ui/Graphic.h"

namespace engine {

enum class FillMethod { None, Horizontal, Vertical, Radial360 };
// Simple stretches the whole sprite over the rectangle; Sliced keeps the sprite's borders
// (its slices, in sprite pixels = canvas units) at their size and stretches the middle.
enum class ImageType { Simple, Sliced };

class Image : public Graphic {
public:
    // Name of the sprite in the assets; empty draws a plain rectangle in `color`.
    std::string sprite;
    ImageType imageType = ImageType::Simple;
    FillMethod fillMethod = FillMethod::None;
    // Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial360: 0 bottom,
    // 1 right, 2 top, 3 left; a radial fill runs clockwise from there. The renderer reads
    // it; the toolkit only stores it.
    int fillOrigin = 0;

    float FillAmount() const { return _fillAmount; }
    // Kept within 0..1.
    void SetFillAmount(float amount);

private:
    float _fillAmount = 1.0f;
};

} // namespace engine
