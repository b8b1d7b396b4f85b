#pragma once

#include <QDate>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <optional>

namespace quillmere {

// The local calendar of the reports: days named by their "yyyy-MM-dd" text
// (which sorts chronologically as plain text) and times written with their
// offset from UTC. Every time is whole seconds since 1970.
class LocalTime {
public:
    struct Bounds {
        std::int64_t start = 0;
        std::int64_t end = 0;
        friend bool operator==(const Bounds&, const Bounds&) = default;
    };

    explicit LocalTime(QTimeZone timeZone);

    // "yyyy-MM-ddTHH:mm:ss+hh:mm": local date and time and the offset from UTC
    // in force then ("+00:00" in UTC, never "Z").
    QString iso(std::int64_t ts) const;
    // The local day of ts, "yyyy-MM-dd".
    QString day(std::int64_t ts) const;

    // The first second of the day and the first second of the next day. A day
    // on which the clocks change lasts 23 or 25 hours; a day whose midnight the
    // clocks skip starts at its first existing second. A text that is no day
    // gives the one-day range from the first instant of the year 1 (UTC). Each
    // day ends exactly where the next one starts; a day that the clocks skip
    // altogether is an empty range.
    Bounds bounds(const QString& dayText) const;
    // The day `days` calendar days after (before, when negative) the given one.
    QString day(const QString& dayText, int days) const;

    // "yyyy-Www" of a "yyyy-MM-dd" text: the ISO-8601 week-based year and week,
    // the same in every time zone. A text that is not three dash-separated
    // numbers naming a date comes back unchanged.
    static QString isoWeek(const QString& dayText);

    const QTimeZone& timeZone() const { return m_timeZone; }

private:
    // A stretch of time between two changes of the zone's offset from UTC.
    struct OffsetSpan {
        std::int64_t from = 0; // the first second it holds
        std::int64_t to = 0;   // the first second it no longer holds
        int offset = 0;        // seconds east of UTC
    };
    // The local calendar fields of a time.
    struct Fields {
        int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
        int offset = 0; // seconds east of UTC
    };

    // The first second of the day, or of the next day that has one.
    std::optional<std::int64_t> firstSecond(QDate date) const;
    // The local fields of ts as the time zone converts it.
    Fields fields(std::int64_t ts) const;
    // The span of constant offset around ts, or none where the zone cannot
    // tell its changes; the reports write thousands of times a build, nearly
    // all inside one span, so the zone is asked once a span.
    std::optional<OffsetSpan> spanAround(std::int64_t ts) const;

    QTimeZone m_timeZone;
    // The span of the latest time written. A LocalTime belongs to one
    // request's reports, on one thread.
    mutable std::optional<OffsetSpan> m_span;
};

} // namespace quillmere
