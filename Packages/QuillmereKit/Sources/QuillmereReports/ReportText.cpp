#include "QuillmereReports/ReportText.h"

#include <cstdint>
#include <limits>

namespace quillmere {

QString dashboardName(PowerMode mode)
{
    switch (mode) {
    case PowerMode::onBattery: return QStringLiteral("On battery");
    case PowerMode::charging: return QStringLiteral("Charging");
    case PowerMode::fullyCharged: return QStringLiteral("Fully charged");
    case PowerMode::notCharging: return QStringLiteral("Plugged in \u00B7 Not charging");
    }
    return {};
}

QString durationText(double seconds)
{
    // Converting a value beyond the integer range (or not a number) is
    // undefined, so such input is settled before the conversion.
    constexpr double limit = 9223372036854775808.0; // 2^63
    std::int64_t s = 0;
    if (seconds >= limit)
        s = std::numeric_limits<std::int64_t>::max();
    else if (seconds > 0)
        s = static_cast<std::int64_t>(seconds);
    const auto two = [](std::int64_t n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    if (s >= 3600)
        return QString::number(s / 3600) + QStringLiteral("h ") + two(s % 3600 / 60) + QLatin1Char('m');
    return QString::number(s / 60) + QStringLiteral("m ") + two(s % 60) + QLatin1Char('s');
}

} // namespace quillmere
