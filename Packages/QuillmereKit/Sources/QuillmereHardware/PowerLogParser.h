#pragma once

#include "QuillmereHardware/PowerLogEntry.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmere {

// Reads the text that "pmset -g log" prints. Stateless: its tables and
// regular expressions are built once and then only read, so any number of
// threads may parse at the same time. Nothing here fails: what cannot be read
// is skipped.
namespace PowerLogParser {

// The three columns of an event line, as views into that line.
struct Fields {
    QStringView stamp; // "2026-12-14 23:55:02 +0100", 25 characters
    QStringView kind;  // "Sleep", "Wake Requests", …
    QStringView text;  // everything after the tab that ends the kind column
};

// The events of the whole log, ordered by time and, within one second, by kind:
// boot, dark wake, charge level, sleep, wake, display off, display on, wake
// request, blocker held, blocker released; entries alike in both keep their
// order in the log.
std::vector<PowerLogEntry> parse(const QString& log);

// Puts entries in that order, stably: every reader of a power log, of any
// platform, hands its entries over so ordered.
void sort(std::vector<PowerLogEntry>& entries);

// The columns of one line: a time stamp and a space, one of the kinds the log
// reader knows, one or more spaces, a tab, then the text. None for any other line.
std::optional<Fields> fields(QStringView line);

// Seconds since 1970 of a stamp "yyyy-MM-dd HH:mm:ss ±hhmm", whose offset says
// how far its local time is east of UTC. Days and hours beyond their range
// roll over into the next month or day; none when the stamp is not 25 bytes,
// a field is not digits, or the month or the day is out of range.
std::optional<std::int64_t> epoch(QStringView stamp);

// A "Notification" line: display turned off or on; none for any other text.
std::optional<PowerLogEntry> displayEntry(std::int64_t ts, QStringView text);

// A "Wake Requests" line: the request the system serves next (the starred one,
// else the one due soonest); none when no bracket holds a request.
std::optional<PowerLogEntry> wakeRequestEntry(std::int64_t ts, QStringView text);

// An "Assertions" line about one process's sleep-preventing assertion, still
// held ("Summary") or let go ("Released"), with how long it was held.
std::optional<PowerLogEntry> blockerEntry(std::int64_t ts, QStringView text);

// Whether an assertion line may be about a sleep blocker held a minute or
// more: the cheap test that spares most assertion lines any further work.
bool mayHoldAwake(QStringView text);

} // namespace PowerLogParser
} // namespace quillmere
