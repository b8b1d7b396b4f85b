/*
 * Turns the controller's state and the latest widget snapshot into what the dashboard window
 * shows: the detail column's state, the key of its progress text, the sidebar badges, and the
 * status line with the time it next changes by itself. The functions are free and keep no state;
 * the window passes in the current time, the strings and the zone.
 */
#include "DashboardWindowModel.h"

namespace quillmere::DashboardWindowModel {

// The order of the tests gives the precedence: pages win over a failure, so detail(true, true,
// false) is page.
Detail detail(bool hasPages, bool hasFailure, bool hasSnapshot)
{
    if (hasPages)
        return Detail::page;
    if (hasFailure)
        return Detail::failure;
    return hasSnapshot ? Detail::loading : Detail::waiting;
}

std::optional<QString> progressKey(Detail detail)
{
    switch (detail) {
    case Detail::waiting:
        return QStringLiteral("waiting");
    case Detail::loading:
        return QStringLiteral("loading");
    case Detail::page:
    case Detail::failure:
        break;
    }
    return std::nullopt;
}

// A positive drain is charge lost and is shown with the minus sign U+2212: 7 gives "−7%", while -3
// is a gain and gives "+3%".
QString drainText(std::int64_t drain)
{
    if (drain > 0)
        return QChar(0x2212) + QString::number(drain) + QLatin1Char('%');
    if (drain < 0)
        return QLatin1Char('+') + QString::number(-drain) + QLatin1Char('%');
    return QStringLiteral("0%");
}

std::optional<QString> figure(DashboardSection section, const std::optional<WidgetSnapshot>& snapshot)
{
    if (!snapshot)
        return std::nullopt;
    switch (section) {
    case DashboardSection::now:
        return QString::number(snapshot->current.charge) + QLatin1Char('%');
    case DashboardSection::health:
        return QString::number(snapshot->current.health) + QLatin1Char('%');
    case DashboardSection::sleep:
        // The night's drain is tried first; a night without a drain falls through to the last
        // sleep's drain.
        if (snapshot->night && snapshot->night->drain)
            return drainText(*snapshot->night->drain);
        if (snapshot->lastSleep && snapshot->lastSleep->drain)
            return drainText(*snapshot->lastSleep->drain);
        return std::nullopt;
    case DashboardSection::today:
    case DashboardSection::history:
    case DashboardSection::background:
    case DashboardSection::performance:
        break;
    }
    return std::nullopt;
}

QString status(const std::optional<WidgetSnapshot>& snapshot, double now, const Strings& strings, const QTimeZone& zone)
{
    if (!snapshot)
        return strings(QStringLiteral("waiting"));
    const double age = now - double(snapshot->current.ts);
    // The test is strict: for a reading at ts 1000 with staleAfter 60, now 1060 is still live and
    // 1061 is delayed.
    const QString state = strings(age > double(snapshot->staleAfter) ? QStringLiteral("delayed") : QStringLiteral("live"));
    return state + QStringLiteral(" \u00B7 ")
        + strings.date(double(snapshot->current.ts), Strings::DateStyle::omitted, Strings::TimeStyle::shortened, zone);
}

std::optional<double> statusChangesAt(const std::optional<WidgetSnapshot>& snapshot, double now)
{
    if (!snapshot)
        return std::nullopt;
    // This is the first whole second at which the strict test in status turns true: ts 1000 with
    // staleAfter 60 gives 1061.
    const double turnsDelayed = double(snapshot->current.ts) + double(snapshot->staleAfter) + 1;
    // Once the reading is delayed, nothing changes until a new reading arrives, so no redraw is
    // due.
    if (now - double(snapshot->current.ts) > double(snapshot->staleAfter))
        return std::nullopt;
    return turnsDelayed;
}

} // namespace quillmere::DashboardWindowModel
