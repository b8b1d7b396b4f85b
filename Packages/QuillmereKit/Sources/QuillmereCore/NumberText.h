#pragma once

#include <QString>

namespace quillmere::NumberText {

// value with at most `digits` significant digits, as printf's "%.<digits>g"
// writes it in the C locale: trailing zeros dropped, an exponent only for
// very large or small values (0.3, 1.2, 0.00012, 1e+02). Never uses the
// process locale, so the decimal mark is always ".".
QString significant(double value, int digits);

// value with exactly `decimals` digits after the point, as printf's
// "%.<decimals>f" writes it in the C locale (12.345 with 1 is "12.3").
QString fixed(double value, int decimals);

} // namespace quillmere::NumberText
