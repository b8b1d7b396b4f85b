/*
 * Turns the battery figures into the tile's texts: titles from Strings, counts grouped as the
 * given locale writes them, and a share for the capacity gauge. A current or voltage that is
 * unknown shows missingFigure, an unknown temperature leaves out its row, and cycles always get a
 * row.
 */
#include "BatterySection.h"

#include "QuillmereCore/NumberText.h"

#include <algorithm>

namespace quillmere {

BatterySection::BatterySection(const BatteryFigures& figures, const Strings& text, const QLocale& numbers)
    : title(text(QStringLiteral("battery.title")))
{
    // Grouped counts with the unit, such as "4,500 mAh" in an English locale.
    const auto milliampHours = [&numbers](std::int64_t value) {
        return Strings::integer(value, numbers) + QStringLiteral(" mAh");
    };
    if (figures.nominalMAh && figures.designMAh && *figures.designMAh > 0) {
        // A battery above its design capacity fills the gauge; a nonsensical
        // negative capacity leaves it empty.
        const double share = double(*figures.nominalMAh) / double(*figures.designMAh);
        capacity = Capacity {text(QStringLiteral("battery.max")), milliampHours(*figures.nominalMAh),
                             text(QStringLiteral("battery.design")), milliampHours(*figures.designMAh),
                             std::clamp(share, 0.0, 1.0)};
    }

    // The current keeps its sign, so it reads negative while the battery gives power.
    rows.push_back({QStringLiteral("current"), text(QStringLiteral("adapter.current")),
                    figures.milliamps ? Strings::integer(*figures.milliamps, numbers) + QStringLiteral(" mA")
                                      : missingFigure});
    rows.push_back({QStringLiteral("voltage"), text(QStringLiteral("adapter.voltage")),
                    figures.volts ? NumberText::fixed(*figures.volts, 2) + QStringLiteral(" V") : missingFigure});
    if (figures.celsius)
        rows.push_back({QStringLiteral("temperature"), text(QStringLiteral("battery.temp")),
                        NumberText::fixed(*figures.celsius, 0) + QStringLiteral(" °C")});

    SectionRow cycles {QStringLiteral("cycles"), text(QStringLiteral("battery.cycles")), missingFigure};
    // With both counts the text's format joins them, the cycles given as a plain number and the
    // design count grouped; with the cycles alone, the row shows the ungrouped number.
    if (figures.cycles && figures.designCycles) {
        cycles.value = text.format(QStringLiteral("battery.cyclesOf"),
                                   {qlonglong(*figures.cycles), Strings::integer(*figures.designCycles, numbers)});
        cycles.figure = false;
    } else if (figures.cycles) {
        cycles.value = QString::number(*figures.cycles);
    }
    rows.push_back(cycles);
}

} // namespace quillmere
