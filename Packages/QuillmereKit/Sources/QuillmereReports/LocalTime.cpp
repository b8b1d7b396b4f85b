#include "QuillmereReports/LocalTime.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

#include <cstdlib>
#include <optional>
#include <utility>

namespace quillmere {

namespace {

// 0001-01-01T00:00:00Z, where a text that names no day is placed.
constexpr std::int64_t distantPast = -62135596800;

QString padded(int number, int width)
{
    return QStringLiteral("%1").arg(number, width, 10, QLatin1Char('0'));
}

QString dayText(QDate date)
{
    return padded(date.year(), 4) + QLatin1Char('-') + padded(date.month(), 2) + QLatin1Char('-')
        + padded(date.day(), 2);
}

bool isDigits(QStringView text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// Exactly "yyyy-MM-dd" naming a real date; our own day texts always are.
std::optional<QDate> parsedDay(const QString& text)
{
    const QStringView view(text);
    if (view.size() != 10 || view[4] != QLatin1Char('-') || view[7] != QLatin1Char('-'))
        return std::nullopt;
    const QStringView year = view.mid(0, 4), month = view.mid(5, 2), day = view.mid(8, 2);
    if (!isDigits(year) || !isDigits(month) || !isDigits(day))
        return std::nullopt;
    const QDate date(year.toInt(), month.toInt(), day.toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace

LocalTime::LocalTime(QTimeZone timeZone) : m_timeZone(std::move(timeZone)) {}

QString LocalTime::iso(std::int64_t ts) const
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(ts, m_timeZone);
    const QTime time = local.time();
    // Written by hand: the offset is always "+hh:mm", also for UTC, where Qt's
    // ISO form would write "Z".
    const int offsetMinutes = local.offsetFromUtc() / 60;
    const int offset = std::abs(offsetMinutes);
    return dayText(local.date()) + QLatin1Char('T') + padded(time.hour(), 2) + QLatin1Char(':')
        + padded(time.minute(), 2) + QLatin1Char(':') + padded(time.second(), 2)
        + QLatin1Char(offsetMinutes < 0 ? '-' : '+') + padded(offset / 60, 2) + QLatin1Char(':')
        + padded(offset % 60, 2);
}

QString LocalTime::day(std::int64_t ts) const
{
    return dayText(QDateTime::fromSecsSinceEpoch(ts, m_timeZone).date());
}

std::optional<std::int64_t> LocalTime::firstSecond(QDate date) const
{
    // A day that the clocks skip altogether (a zone moving across the date
    // line) has no first second of its own; it starts, and at once ends, where
    // the next day starts.
    for (int skipped = 0; skipped < 3; ++skipped) {
        const QDateTime start = date.addDays(skipped).startOfDay(m_timeZone);
        if (start.isValid())
            return start.toSecsSinceEpoch();
    }
    return std::nullopt;
}

LocalTime::Bounds LocalTime::bounds(const QString& text) const
{
    const auto date = parsedDay(text);
    const auto start = date ? firstSecond(*date) : std::nullopt;
    if (!start)
        return {distantPast, distantPast + 86400};
    // The end is the next day's start found the same way, not the start plus a
    // day: where the clocks skip midnight a day starts at 01:00, and start plus
    // a day would reach into the next day's first hour and count it twice.
    return {*start, firstSecond(date->addDays(1)).value_or(*start)};
}

QString LocalTime::day(const QString& text, int days) const
{
    const auto date = parsedDay(text);
    return dayText(date ? date->addDays(days) : QDate(1, 1, 1).addDays(days));
}

QString LocalTime::isoWeek(const QString& text)
{
    QList<int> numbers;
    for (const QStringView piece : QStringView(text).split(QLatin1Char('-'), Qt::SkipEmptyParts)) {
        bool ok = false;
        const int number = piece.toInt(&ok);
        if (ok && isDigits(piece))
            numbers.append(number);
    }
    if (numbers.size() != 3)
        return text;
    const QDate date(numbers[0], numbers[1], numbers[2]);
    if (!date.isValid())
        return text;
    int weekYear = 0;
    const int week = date.weekNumber(&weekYear);
    return padded(weekYear, 4) + QStringLiteral("-W") + padded(week, 2);
}

} // namespace quillmere
