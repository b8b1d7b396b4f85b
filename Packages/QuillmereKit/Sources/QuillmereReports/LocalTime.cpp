#include "QuillmereReports/LocalTime.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

#include <cstdlib>
#include <limits>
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

// The civil date of a count of days since 1970-01-01 (proleptic Gregorian).
void civilDate(std::int64_t days, int& year, int& month, int& day)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    month = int(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// Writes number as width digits, zero-padded, ending just before end.
char* digits(char* end, int number, int width)
{
    for (int i = 0; i < width; ++i) {
        *--end = char('0' + number % 10);
        number /= 10;
    }
    return end;
}

// Years that four digits write as every other year is written.
bool isFourDigitYear(int year)
{
    return year >= 1 && year <= 9999;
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

std::optional<LocalTime::OffsetSpan> LocalTime::spanAround(std::int64_t ts) const
{
    if (m_span && ts >= m_span->from && ts < m_span->to)
        return m_span;
    constexpr std::int64_t earliest = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t latest = std::numeric_limits<std::int64_t>::max();
    const QDateTime at = QDateTime::fromSecsSinceEpoch(ts, m_timeZone);
    OffsetSpan span {earliest, latest, at.offsetFromUtc()};
    if (m_timeZone.hasTransitions()) {
        const QTimeZone::OffsetData before = m_timeZone.previousTransition(at.addSecs(1));
        const QTimeZone::OffsetData after = m_timeZone.nextTransition(at);
        if (before.atUtc.isValid())
            span.from = before.atUtc.toSecsSinceEpoch();
        if (after.atUtc.isValid())
            span.to = after.atUtc.toSecsSinceEpoch();
        // Transitions that do not frame ts (data that ends, a zone that
        // answers oddly) leave the zone to convert every time itself.
        if (span.from > ts || span.to <= ts)
            return std::nullopt;
    } else if (m_timeZone.hasDaylightTime()) {
        return std::nullopt;
    }
    m_span = span;
    return span;
}

LocalTime::Fields LocalTime::fields(std::int64_t ts) const
{
    Fields fields;
    // Beyond four-digit years the zone converts on its own; within them the
    // sums below cannot overflow.
    constexpr std::int64_t fourDigitYears = 400'000'000'000;
    const std::optional<OffsetSpan> span =
        ts > -fourDigitYears && ts < fourDigitYears ? spanAround(ts) : std::nullopt;
    if (span) {
        fields.offset = span->offset;
        const std::int64_t local = ts + span->offset;
        const std::int64_t days = local >= 0 ? local / 86400 : -((-local + 86399) / 86400);
        const std::int64_t seconds = local - days * 86400;
        civilDate(days, fields.year, fields.month, fields.day);
        fields.hour = int(seconds / 3600);
        fields.minute = int(seconds / 60 % 60);
        fields.second = int(seconds % 60);
        if (isFourDigitYear(fields.year))
            return fields;
    }
    const QDateTime local = QDateTime::fromSecsSinceEpoch(ts, m_timeZone);
    const QDate date = local.date();
    const QTime time = local.time();
    return {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second(), local.offsetFromUtc()};
}

QString LocalTime::iso(std::int64_t ts) const
{
    const Fields local = fields(ts);
    if (!isFourDigitYear(local.year)) {
        // Written as the day text writes such a year.
        const QString day = dayText(QDate(local.year, local.month, local.day));
        const int offsetMinutes = local.offset / 60;
        const int offset = std::abs(offsetMinutes);
        return day + QLatin1Char('T') + padded(local.hour, 2) + QLatin1Char(':') + padded(local.minute, 2)
            + QLatin1Char(':') + padded(local.second, 2) + QLatin1Char(offsetMinutes < 0 ? '-' : '+')
            + padded(offset / 60, 2) + QLatin1Char(':') + padded(offset % 60, 2);
    }
    // Written by hand: the offset is always "+hh:mm", also for UTC, where Qt's
    // ISO form would write "Z"; seconds of an old local mean time's offset
    // are dropped.
    const int offsetMinutes = local.offset / 60;
    const int offset = std::abs(offsetMinutes);
    char text[25];
    char* end = text + sizeof text;
    end = digits(end, offset % 60, 2);
    *--end = ':';
    end = digits(end, offset / 60, 2);
    *--end = offsetMinutes < 0 ? '-' : '+';
    end = digits(end, local.second, 2);
    *--end = ':';
    end = digits(end, local.minute, 2);
    *--end = ':';
    end = digits(end, local.hour, 2);
    *--end = 'T';
    end = digits(end, local.day, 2);
    *--end = '-';
    end = digits(end, local.month, 2);
    *--end = '-';
    digits(end, local.year, 4);
    return QString::fromLatin1(text, sizeof text);
}

QString LocalTime::day(std::int64_t ts) const
{
    const Fields local = fields(ts);
    if (!isFourDigitYear(local.year))
        return dayText(QDate(local.year, local.month, local.day));
    char text[10];
    char* end = text + sizeof text;
    end = digits(end, local.day, 2);
    *--end = '-';
    end = digits(end, local.month, 2);
    *--end = '-';
    digits(end, local.year, 4);
    return QString::fromLatin1(text, sizeof text);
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
