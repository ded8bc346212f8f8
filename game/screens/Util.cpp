#include "game/screens/Util.h"

#include <cmath>
#include <cstdio>

namespace {

// Whole values without a decimal point, others with their one decimal digit.
std::string OneDecimal(float x) {
    char text[32];
    if (x == std::floor(x)) std::snprintf(text, sizeof text, "%.0f", double(x));
    else std::snprintf(text, sizeof text, "%.1f", double(x));
    return text;
}

} // namespace

std::string Util::ShortNum(int num) {
    if (num < 1000) return std::to_string(num);
    if (num <= 999999) return OneDecimal(std::floor(float(num) / 100.0f) / 10.0f) + "K";
    return OneDecimal(std::floor(float(num) / 100000.0f) / 10.0f) + "M";
}
