#pragma once

#include "QuillmereCore/PowerMode.h"

#include <QString>

#include <cmath>

namespace quillmere {

// The English name the reports give a power mode; the views translate it.
QString dashboardName(PowerMode mode);

// A short length of time: "2h 05m" from an hour on (hours not capped at a
// day), else "4m 07s". Fractions are cut off; a negative or not-a-number
// length reads as none, an endless one as the longest there is.
QString durationText(double seconds);

// value rounded to `decimals` decimals with halves to the even neighbour, as
// every figure of the reports is: scaled, rounded, scaled back (0.125 → 0.12).
inline double roundedHalfEven(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    // The default floating-point rounding mode breaks ties to even.
    return std::nearbyint(value * scale) / scale;
}

} // namespace quillmere
