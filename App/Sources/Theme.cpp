/*
 * Builds the application's colours as light and dark pairs, either from packed 0xRRGGBB values or
 * from translucent black and white, each made once in a function-local static and returned by
 * reference. A Theme instance holds only its appearance flag. Every property getter resolves one
 * of the shared pairs against that flag, so setDark changing it and emitting darkChanged is all
 * that readers need to fetch every colour again. fill chooses among the pairs by power mode and
 * charge, and fillColor does the same starting from a mode's word.
 */
#include "Theme.h"

namespace quillmere {
namespace {

// Splits 0xRRGGBB into channels scaled to 0..1, always fully opaque, and ignores any bits above
// the low 24: 0x336699 gives 51, 102 and 153, which become 0.2, 0.4 and 0.6.
QColor fromRgb(std::uint32_t rgb)
{
    return QColor::fromRgbF(float((rgb >> 16) & 0xFF) / 255.0F, float((rgb >> 8) & 0xFF) / 255.0F,
                            float(rgb & 0xFF) / 255.0F, 1.0F);
}

// The light value comes first and the dark second, in the same order as the members of
// AdaptiveColor.
AdaptiveColor adaptive(std::uint32_t light, std::uint32_t dark)
{
    return {fromRgb(light), fromRgb(dark)};
}

// The primary text colour (black on light, white on dark) at an opacity.
AdaptiveColor primaryText(float opacity)
{
    return {QColor::fromRgbF(0, 0, 0, opacity), QColor::fromRgbF(1, 1, 1, opacity)};
}

} // namespace

// true picks the dark value and false the light one; the two are never blended.
QColor AdaptiveColor::resolved(bool darkAppearance) const
{
    return darkAppearance ? dark : light;
}

// Starts in the appearance it is given; no darkChanged is emitted for this first value.
Theme::Theme(bool dark, QObject* parent)
    : QObject(parent)
    , m_dark(dark)
{
}

// Each colour is made once, on first use (a guarded static), and only read after.
const AdaptiveColor& Theme::accent()
{
    static const AdaptiveColor colour = adaptive(0x0B7F62, 0x5ED3B0);
    return colour;
}

const AdaptiveColor& Theme::amber()
{
    static const AdaptiveColor colour = adaptive(0x9A5300, 0xF2B65A);
    return colour;
}

const AdaptiveColor& Theme::blue()
{
    static const AdaptiveColor colour = adaptive(0x1D64C6, 0x76AEF2);
    return colour;
}

const AdaptiveColor& Theme::red()
{
    static const AdaptiveColor colour = adaptive(0xC9342C, 0xFF6B63);
    return colour;
}

const AdaptiveColor& Theme::onTone()
{
    static const AdaptiveColor colour = adaptive(0xFFFFFF, 0x10151A);
    return colour;
}

const AdaptiveColor& Theme::tile()
{
    // Same colour as hairline but fainter: 4.5% opacity against 8%.
    static const AdaptiveColor colour = primaryText(0.045F);
    return colour;
}

const AdaptiveColor& Theme::hairline()
{
    static const AdaptiveColor colour = primaryText(0.08F);
    return colour;
}

// The thresholds are inclusive: on battery, 10 gives red, 11 and 20 give amber and 21 gives the
// accent; any other mode at 5 still gives the accent. Negative charges fall into the red branch.
const AdaptiveColor& Theme::fill(PowerMode mode, int charge)
{
    if (mode != PowerMode::onBattery)
        return accent();
    if (charge <= 10)
        return red();
    if (charge <= 20)
        return amber();
    return accent();
}

bool Theme::isDark(const QPalette& palette)
{
    // Compares the HSL lightness of WindowText and Window; equal lightness counts as light.
    return palette.color(QPalette::WindowText).lightness() > palette.color(QPalette::Window).lightness();
}

bool Theme::dark() const
{
    return m_dark;
}

void Theme::setDark(bool dark)
{
    // An unchanged value returns before the signal, so bindings re-evaluate only on a real switch.
    if (dark == m_dark)
        return;
    m_dark = dark;
    emit darkChanged();
}

// Each getter resolves a shared static pair against m_dark, which is its only input; that is why
// every colour property uses darkChanged as its NOTIFY.
QColor Theme::accentColor() const { return accent().resolved(m_dark); }
QColor Theme::amberColor() const { return amber().resolved(m_dark); }
QColor Theme::blueColor() const { return blue().resolved(m_dark); }
QColor Theme::redColor() const { return red().resolved(m_dark); }
QColor Theme::onToneColor() const { return onTone().resolved(m_dark); }
QColor Theme::tileColor() const { return tile().resolved(m_dark); }
QColor Theme::hairlineColor() const { return hairline().resolved(m_dark); }

QColor Theme::fillColor(const QString& mode, int charge) const
{
    // A word that does not parse falls back to charging, which fill treats like any mode other
    // than onBattery and answers with the accent.
    return fill(powerModeFromWord(mode).value_or(PowerMode::charging), charge).resolved(m_dark);
}

} // namespace quillmere
