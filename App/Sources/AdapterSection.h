#pragma once

#include "AdapterFigures.h"
#include "SectionRow.h"
#include "Strings.h"

#include "QuillmereCore/PowerMode.h"

#include <QLocale>

#include <optional>

namespace quillmere {

// The popover's adapter tile, as texts and measures: the adapter's name and
// port, whether the battery charges, the power against the rating (as text
// and a gauge), the input current and voltage, and how the power splits
// between the computer and the battery.
struct AdapterSection {
    // The colour of the charging status: the accent when all is as it
    // should be, amber while charging is held below the limit.
    enum class Tone { accent, amber };

    // `atLimit`: the charge is held at the user's charge limit. Counts are
    // grouped as `numbers` writes them.
    AdapterSection(const AdapterFigures& figures, PowerMode mode, int charge, bool atLimit, const Strings& text,
                   const QLocale& numbers = QLocale::system());

    // The power row's text: "27.4 / 96 W", "27.4 W", "— / 96 W" or "—".
    static QString powerText(const AdapterFigures& figures, const Strings& text);
    // The gauge's bar on a track `trackWidth` wide: never narrower than gaugeMinimumWidth.
    static double gaugeWidth(double fraction, double trackWidth);
    static constexpr double gaugeMinimumWidth = 4;

    QString title;
    // Name and port, joined by " · ", leaving out what is missing or empty.
    QString line;
    SectionRow charging;
    Tone chargingTone = Tone::accent;
    SectionRow power;
    // The share of the rating in use, at most 1; absent without both figures
    // or with a rating of 0.
    std::optional<double> gauge;
    SectionRow current;
    SectionRow voltage;
    // "Mac 12.3 W · Battery 15.1 W", only while the battery takes more than a trickle.
    std::optional<QString> split;
};

} // namespace quillmere
