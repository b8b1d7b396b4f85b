#pragma once

#include <cmath>

namespace quillmere {

// value rounded to a step of 1/scale (scale 10: one decimal, 100: two, 1:
// whole numbers), halves away from zero: multiplied by scale, rounded to the
// nearest whole number, divided by scale, so that 60.05 at one decimal is 60.1.
inline double roundedTo(double value, double scale)
{
    return std::round(value * scale) / scale;
}

} // namespace quillmere
