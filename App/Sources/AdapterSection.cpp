/*
 * Turns AdapterFigures, the power mode and the charge into the tile's texts and measures. Every
 * label comes from Strings by key, and a figure that is absent shows as missingFigure. The gauge
 * fraction is computed here and turned into a bar width by gaugeWidth when drawn.
 */
#include "AdapterSection.h"

#include "QuillmereCore/NumberText.h"

#include <algorithm>

namespace quillmere {

AdapterSection::AdapterSection(const AdapterFigures& figures, PowerMode mode, int charge, bool atLimit,
                               const Strings& text, const QLocale& numbers)
    : title(text(QStringLiteral("adapter.title")))
{
    QStringList parts;
    // An empty name or an absent port is skipped, so one part alone yields no separator.
    for (const QString& part : {figures.name, figures.port.value_or(QString())}) {
        if (!part.isEmpty())
            parts << part;
    }
    line = parts.join(QStringLiteral(" \u00B7 "));

    QString status;
    // Full wins over charging, and charging wins over being held. Only a hold below the limit
    // switches the tone to amber.
    if (mode == PowerMode::fullyCharged) {
        status = text(QStringLiteral("full"));
    } else if (mode == PowerMode::charging) {
        status = text(QStringLiteral("adapter.yes"));
    } else if (atLimit) {
        status = text.format(QStringLiteral("held.limit"), {charge});
    } else {
        status = text.format(QStringLiteral("held"), {charge});
        chargingTone = Tone::amber;
    }
    charging = {QStringLiteral("charging"), text(QStringLiteral("adapter.charging")), status, false};

    power = {QStringLiteral("power"), text(QStringLiteral("adapter.power")), powerText(figures, text)};
    // For example, 27.4 W on a 96 W rating gives about 0.285, and 100 W on 96 W is capped at 1. A
    // zero rating is skipped, which avoids dividing by it.
    if (figures.inputWatts && figures.ratedWatts && *figures.ratedWatts > 0) {
        const double rated = double(*figures.ratedWatts);
        gauge = std::min(rated, *figures.inputWatts) / rated;
    }

    const std::optional<std::int64_t> milliamps = figures.milliamps();
    current = {QStringLiteral("current"), text(QStringLiteral("adapter.current")),
               milliamps ? Strings::integer(*milliamps, numbers) + QStringLiteral(" mA") : missingFigure};
    voltage = {QStringLiteral("voltage"), text(QStringLiteral("adapter.voltage")),
               figures.inputVolts ? NumberText::fixed(*figures.inputVolts, 2) + QStringLiteral(" V") : missingFigure};

    // A battery that is discharging (negative) or taking 0.05 W or less gets no split line.
    if (figures.macWatts && figures.batteryWatts && *figures.batteryWatts > 0.05)
        split = text.format(QStringLiteral("adapter.split"),
                            {text.watts(*figures.macWatts), text.watts(*figures.batteryWatts)});
}

QString AdapterSection::powerText(const AdapterFigures& figures, const Strings& text)
{
    // The unit follows the text's language, and the number format stays the same for both.
    const QString unit = text.language == Language::arabic ? QStringLiteral("واط") : QStringLiteral("W");
    const auto& input = figures.inputWatts;
    const auto& rated = figures.ratedWatts;
    if (input && rated)
        return NumberText::fixed(*input, 1) + QStringLiteral(" / ") + QString::number(*rated) + QLatin1Char(' ') + unit;
    if (input)
        return NumberText::fixed(*input, 1) + QLatin1Char(' ') + unit;
    if (rated)
        return missingFigure + QStringLiteral(" / ") + QString::number(*rated) + QLatin1Char(' ') + unit;
    return missingFigure;
}

double AdapterSection::gaugeWidth(double fraction, double trackWidth)
{
    // For example, a fraction of 0.01 on a 200-wide track gives 2, which is raised to 4.
    return std::max(gaugeMinimumWidth, trackWidth * fraction);
}

} // namespace quillmere
