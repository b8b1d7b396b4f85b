#include "QuillmereReports/LocalTime.h"

#include <QDate>
#include <QDateTime>
#include <QStringList>

#include <array>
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

// The figures of a date and a time as text, written digit by digit: the
// reports write thousands of them for each snapshot, and a formatted
// argument costs many times more. A figure that its width cannot hold (a
// year before 0 or after 9999) is written as padded() writes it.
class ClockText {
public:
    ClockText& figure(int number, int width)
    {
        if (number < 0 || number >= powerOfTen(width)) {
            m_text += QString::fromLatin1(m_buffer.data(), m_length) + padded(number, width);
            m_length = 0;
            return *this;
        }
        for (int place = width - 1; place >= 0; --place) {
            m_buffer[std::size_t(m_length + place)] = char('0' + number % 10);
            number /= 10;
        }
        m_length += width;
        return *this;
    }
    ClockText& mark(char c)
    {
        m_buffer[std::size_t(m_length++)] = c;
        return *this;
    }
    ClockText& day(QDate date) { return figure(date.year(), 4).mark('-').figure(date.month(), 2).mark('-').figure(date.day(), 2); }
    QString text() const { return m_text + QString::fromLatin1(m_buffer.data(), m_length); }

private:
    static int powerOfTen(int width)
    {
        int power = 1;
        while (width-- > 0)
            power *= 10;
        return power;
    }

    // Room for the longest text written at once: "yyyy-MM-ddThh:mm:ss+hh:mm".
    std::array<char, 32> m_buffer {};
    int m_length = 0;
    QString m_text; // what came before a figure written the slow way
};

QString dayText(QDate date)
{
    return ClockText().day(date).text();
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
    return ClockText()
        .day(local.date())
        .mark('T')
        .figure(time.hour(), 2)
        .mark(':')
        .figure(time.minute(), 2)
        .mark(':')
        .figure(time.second(), 2)
        .mark(offsetMinutes < 0 ? '-' : '+')
        .figure(offset / 60, 2)
        .mark(':')
        .figure(offset % 60, 2)
        .text();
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
