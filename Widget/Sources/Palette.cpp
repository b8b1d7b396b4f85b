/*
 * Each call builds its colour anew: the background and accent colours are fixed RGB values, and
 * the three greys come from whiteAt as white at lowered opacity.
 */
#include "Palette.h"

namespace quillmere::Palette {
namespace {

QColor whiteAt(double opacity)
{
    QColor white(Qt::white);
    white.setAlphaF(float(opacity));
    return white;
}

} // namespace

QColor backgroundTop() { return QColor(23, 25, 29); }
QColor backgroundBottom() { return QColor(12, 13, 16); }
QColor secondary() { return whiteAt(0.58); }
QColor tertiary() { return whiteAt(0.36); }
QColor tile() { return whiteAt(0.055); }
QColor mint() { return QColor(94, 211, 176); }
QColor amber() { return QColor(242, 182, 90); }
QColor blue() { return QColor(118, 174, 242); }
QColor red() { return QColor(255, 107, 99); }

} // namespace quillmere::Palette
