/*
 * Turns the text printed by the power-management log into dated events. parse splits the text into
 * lines and fields checks each line's time stamp and kind column. A substring test drops most
 * assertion lines, epoch converts the stamp to UTC seconds, and entry hands the line to the
 * builder for its kind, which may still reject it. Every builder reads one shared Tables instance,
 * created on first use and never changed afterwards. At the end, sort orders the collected entries
 * by second and then by the rank of their kind.
 */
#include "QuillmereHardware/PowerLogParser.h"

#include "QuillmereHardware/BlankTrim.h"
#include "QuillmereHardware/SleepBlockerParser.h"

#include "QuillmereCore/Graphemes.h"

#include "Platform/SystemRoot/SystemFile.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <utility>

namespace quillmere {
namespace {

using Kind = PowerLogEntry::Kind;

// The time stamp with its trailing space: "0" stands for any digit, "+" for
// either sign; every other byte must be there as it is.
constexpr std::string_view stampPattern = "0000-00-00 00:00:00 +0000 ";
// The stamp without the trailing space of stampPattern; fields hands out exactly these 25
// characters, and epoch rejects any other length.
constexpr qsizetype stampLength = 25;

// The kind columns that fields accepts; "Wake Requests" is the only one that holds a space, and
// fields handles it before cutting at the first space.
constexpr std::array<QStringView, 7> kinds {
    u"Sleep", u"Wake", u"DarkWake", u"Assertions", u"Start", u"Notification", u"Wake Requests",
};

constexpr int detailLimit = 200;

// A wake cause and the substrings of a cleaned wake reason that select it.
struct WakeCause {
    QStringView cause;
    std::vector<QStringView> markers;
};

// Everything built once, on first use, and only read afterwards.
struct Tables {
    // Exact quoted sleep reasons and the cause word each one maps to; any other reason, or none,
    // leaves the cause "other".
    std::vector<std::pair<QStringView, QStringView>> sleepCauses {
        {u"Clamshell Sleep", u"lid"},
        {u"Idle Sleep", u"idle"},
        {u"Software Sleep", u"menu"},
        {u"Maintenance Sleep", u"back_to_sleep"},
        {u"Sleep Service Back to Sleep", u"back_to_sleep"},
        {u"Notification Wake Back to Sleep", u"back_to_sleep"},
    };
    // The first cause with a marker in the reason wins: the order is the rule.
    std::vector<WakeCause> wakeCauses {
        {u"sleep_service", {u"rtc/SleepService"}},
        {u"maintenance", {u"rtc/Maintenance"}},
        {u"power", {u"USB-C_plug", u"acattach", u"AC_plug"}},
        {u"bluetooth", {u"centauri-beta"}},
        {u"wifi", {u"wifibt", u"ARPT", u"centauri-alpha"}},
        {u"user", {u"lid", u"HID", u"UserActivity", u"pwrbtn", u"multi-touch"}},
    };

    // Group 1 is the power-source word and group 2 the charge digits, as in "Summary- ... Using
    // Batt(Charge:87)".
    QRegularExpression summary {QStringLiteral(R"re(^Summary- .*Using (\w+) ?\(Charge: ?(\d+)\))re")};
    QRegularExpression quotedReason {QStringLiteral(R"re(due to '([^']+)')re")};
    // Non-greedy, so the reason ends at the first " Using " or at the end of the text; only sleep
    // lines use the quoted form above.
    QRegularExpression reason {QStringLiteral(R"re(due to (.*?)(?: Using |$))re")};
    QRegularExpression address {QStringLiteral(R"re(\(0x[0-9a-fA-F]+\))re")};
    QRegularExpression chargePercent {QStringLiteral(R"re(Charge: ?(\d+)%)re")};
    QRegularExpression usingSource {QStringLiteral(R"re(Using (\w+))re")};
    QRegularExpression bracket {QStringLiteral(R"re(\[([^\]]*)\])re")};
    // Group 1 is the optional star that marks the next request, followed by the process, the
    // request type and a possibly negative delay in seconds.
    QRegularExpression request {QStringLiteral(R"re((\*?)process=(\S+) request=(\S+) deltaSecs=(-?\d+))re")};
    QRegularExpression requestInfo {QStringLiteral(R"re(info="([^"]*)")re")};
    // Groups are the process name, Summary or Released, the assertion type, the optional quoted
    // assertion name, and then hours, minutes and seconds held.
    QRegularExpression blocker {
        QStringLiteral(R"re(^PID \d+\((.+?)\) (Summary|Released) (\w+) +(?:"(.*?)" +)?(\d+):(\d\d):(\d\d))re")};

    Tables()
    {
        // Compiled now, so that threads sharing them later only read.
        for (QRegularExpression* expression :
             {&summary, &quotedReason, &reason, &address, &chargePercent, &usingSource, &bracket, &request,
              &requestInfo, &blocker})
            expression->optimize();
    }
};

// A function-local static, so the tables are built on the first call, under the initialisation the
// language makes thread-safe, and every later call shares them.
const Tables& tables()
{
    static const Tables built;
    return built;
}

// The order of kinds logged in the same second: a boot comes first, a dark
// wake before the charge it reports, a sleep before the wake that ends it.
int rank(Kind kind)
{
    switch (kind) {
    case Kind::boot: return 0;
    case Kind::darkWake: return 1;
    case Kind::chargeLevel: return 2;
    case Kind::sleep: return 3;
    case Kind::wake: return 4;
    case Kind::displayOff: return 5;
    case Kind::displayOn: return 6;
    case Kind::wakeRequest: return 7;
    case Kind::blockerHeld: return 8;
    case Kind::blockerReleased: return 9;
    }
    // Reached only for a value outside the listed kinds, which then sorts after all of them.
    return 10;
}

// The first detailLimit characters as the user counts them.
QString firstCharacters(QStringView text)
{
    return Graphemes::first(text.toString(), detailLimit);
}

std::optional<std::int64_t> decimal(QStringView digits)
{
    return SystemFile::decimal<std::int64_t>(digits.toLatin1());
}

// Reads count ASCII digits starting at from, without bounds checks, so callers must pass a range
// inside bytes; any non-digit gives none. Example: for "2026-…", from 0 and count 4 give 2026.
std::optional<std::int64_t> digitsAt(const QByteArray& bytes, qsizetype from, qsizetype count)
{
    std::int64_t value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char c = bytes[i];
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Charge and power source as sleep and wake lines give them.
void readPower(QStringView text, PowerLogEntry& entry)
{
    const auto charge = tables().chargePercent.match(text);
    if (charge.hasMatch())
        entry.charge = decimal(charge.capturedView(1));
    const auto source = tables().usingSource.match(text);
    // Any source word other than BATT, in any letter case, counts as not on battery.
    if (source.hasMatch())
        entry.onBattery = source.capturedView(1).toString().toUpper() == u"BATT";
}

PowerLogEntry sleepEntry(std::int64_t ts, QStringView text)
{
    const auto quoted = tables().quotedReason.match(text);
    // Without a quoted reason the view is empty, so it matches no table entry: the cause stays
    // "other" and the detail stays empty.
    const QStringView reason = quoted.hasMatch() ? quoted.capturedView(1) : QStringView();
    PowerLogEntry entry {ts, Kind::sleep};
    entry.cause = QStringLiteral("other");
    for (const auto& [sleepReason, cause] : tables().sleepCauses) {
        if (reason == sleepReason) {
            entry.cause = cause.toString();
            break;
        }
    }
    entry.detail = firstCharacters(reason);
    readPower(text, entry);
    return entry;
}

PowerLogEntry wakeEntry(std::int64_t ts, Kind kind, QStringView text)
{
    const auto found = tables().reason.match(text);
    QString reason = found.hasMatch() ? found.captured(1) : QString();
    // Example: "due to rtc/Maintenance (0x1f) Using BATT" captures "rtc/Maintenance (0x1f)".
    // Removing the address leaves "rtc/Maintenance ", trimming gives "rtc/Maintenance", and the
    // cause becomes "maintenance".
    reason.remove(tables().address);
    const QStringView cleaned = trimmedBlanks(reason, Blanks::anySpace);

    PowerLogEntry entry {ts, kind};
    entry.cause = QStringLiteral("other");
    const auto& causes = tables().wakeCauses;
    // Picks the first cause in table order that has any marker in the reason, so a reason holding
    // both "USB-C_plug" and "HID" yields "power", not "user".
    const auto matching = std::find_if(causes.begin(), causes.end(), [&](const WakeCause& candidate) {
        return std::any_of(candidate.markers.begin(), candidate.markers.end(),
                           [&](QStringView marker) { return cleaned.contains(marker); });
    });
    if (matching != causes.end())
        entry.cause = matching->cause.toString();
    entry.detail = firstCharacters(cleaned);
    readPower(text, entry);
    return entry;
}

std::optional<PowerLogEntry> chargeLevelEntry(std::int64_t ts, QStringView text)
{
    // Power source and charge both come from this one summary match; a line that begins "Summary-"
    // but does not fit the pattern gives no entry.
    const auto found = tables().summary.match(text);
    if (!found.hasMatch())
        return std::nullopt;
    PowerLogEntry entry {ts, Kind::chargeLevel};
    entry.charge = decimal(found.capturedView(2));
    entry.onBattery = found.capturedView(1).toString().toUpper() == u"BATT";
    return entry;
}

// Dispatches on the kind column. An "Assertions" line is a charge summary when its text starts
// with "Summary-" and a blocker otherwise, the same split parse uses for its early filter.
std::optional<PowerLogEntry> entry(std::int64_t ts, QStringView kind, QStringView text)
{
    if (kind == u"Start")
        return PowerLogEntry {ts, Kind::boot};
    if (kind == u"Notification")
        return PowerLogParser::displayEntry(ts, text);
    if (kind == u"Wake Requests")
        return PowerLogParser::wakeRequestEntry(ts, text);
    if (kind == u"Assertions") {
        if (text.startsWith(u"Summary-"))
            return chargeLevelEntry(ts, text);
        return PowerLogParser::blockerEntry(ts, text);
    }
    if (kind == u"Sleep")
        return sleepEntry(ts, text);
    if (kind == u"Wake")
        return wakeEntry(ts, Kind::wake, text);
    if (kind == u"DarkWake")
        return wakeEntry(ts, Kind::darkWake, text);
    return std::nullopt;
}

} // namespace

std::vector<PowerLogEntry> PowerLogParser::parse(const QString& log)
{
    std::vector<PowerLogEntry> entries;
    // Lines are split on line feeds only and empty ones are skipped; any later step can drop a
    // line without failing the whole parse.
    for (const QStringView line : QStringView(log).split(u'\n', Qt::SkipEmptyParts)) {
        const auto columns = fields(line);
        if (!columns)
            continue;
        // Most of a log is assertion traffic: the plain substring tests drop
        // it before any time conversion or regular expression runs.
        if (columns->kind == u"Assertions" && !columns->text.startsWith(u"Summary-") && !mayHoldAwake(columns->text))
            continue;
        // A stamp that fits the template can still hold an impossible month or day, so epoch may
        // still reject the line here.
        const auto ts = epoch(columns->stamp);
        if (!ts)
            continue;
        if (auto found = entry(*ts, columns->kind, columns->text))
            entries.push_back(std::move(*found));
    }
    // Sorting once at the end uses log order only as a tie-break: stable_sort leaves entries of
    // the same second and rank in the order they were read.
    sort(entries);
    return entries;
}

void PowerLogParser::sort(std::vector<PowerLogEntry>& entries)
{
    std::stable_sort(entries.begin(), entries.end(), [](const PowerLogEntry& a, const PowerLogEntry& b) {
        return a.ts != b.ts ? a.ts < b.ts : rank(a.kind) < rank(b.kind);
    });
}

std::optional<PowerLogParser::Fields> PowerLogParser::fields(QStringView line)
{
    if (line.size() < qsizetype(stampPattern.size()))
        return std::nullopt;
    // Every template position is ASCII, so a line that fits it has one byte
    // per character there and the comparison may run on characters.
    for (qsizetype i = 0; i < qsizetype(stampPattern.size()); ++i) {
        const char16_t c = line[i].unicode();
        switch (stampPattern[size_t(i)]) {
        case '0':
            if (c < u'0' || c > u'9')
                return std::nullopt;
            break;
        case '+':
            if (c != u'+' && c != u'-')
                return std::nullopt;
            break;
        default:
            if (c != char16_t(stampPattern[size_t(i)]))
                return std::nullopt;
        }
    }

    const QStringView rest = line.sliced(stampPattern.size());
    QStringView kind;
    // Checked before the cut at the first space, because that cut would give "Wake", a valid kind,
    // and the line would then fail on "Requests" where a tab is required.
    if (rest.startsWith(u"Wake Requests "))
        kind = rest.first(13);
    else {
        const qsizetype space = rest.indexOf(u' ');
        kind = space < 0 ? rest : rest.first(space);
    }
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end())
        return std::nullopt;

    // After the kind there must be at least one space and then a tab, so a kind that ends the line
    // or is followed directly by a tab is rejected. Example: "…+0100 Sleep", three spaces, a tab
    // and "Entering Sleep" give kind "Sleep" and text "Entering Sleep".
    qsizetype position = kind.size();
    if (position >= rest.size() || rest[position] != u' ')
        return std::nullopt;
    while (position < rest.size() && rest[position] == u' ')
        ++position;
    if (position >= rest.size() || rest[position] != u'\t')
        return std::nullopt;
    // The stamp keeps 25 characters and leaves out its trailing space.
    return Fields {line.first(stampLength), kind, rest.sliced(position + 1)};
}

std::optional<std::int64_t> PowerLogParser::epoch(QStringView stamp)
{
    // The byte-length check also keeps every fixed index that digitsAt reads below inside the
    // array.
    const QByteArray bytes = stamp.toUtf8();
    if (bytes.size() != stampLength)
        return std::nullopt;
    const auto year = digitsAt(bytes, 0, 4);
    const auto month = digitsAt(bytes, 5, 2);
    const auto day = digitsAt(bytes, 8, 2);
    const auto hour = digitsAt(bytes, 11, 2);
    const auto minute = digitsAt(bytes, 14, 2);
    const auto second = digitsAt(bytes, 17, 2);
    const auto offsetHours = digitsAt(bytes, 21, 2);
    const auto offsetMinutes = digitsAt(bytes, 23, 2);
    if (!year || !month || !day || !hour || !minute || !second || !offsetHours || !offsetMinutes)
        return std::nullopt;
    // Only the month and the day are range-checked; hours, minutes and seconds up to 99 are simply
    // added, so hour 25 lands at 01:00 on the following day.
    if (*day < 1 || *day > 31 || *month < 1 || *month > 12)
        return std::nullopt;

    // Days since 1970-01-01 in the proleptic Gregorian calendar, counted in
    // eras of 400 years that start on 1 March; a day past the end of its month
    // simply runs on into the next.
    const std::int64_t y = *month <= 2 ? *year - 1 : *year;
    // Integer division truncates toward zero, so a negative year is first lowered by 399 to floor
    // it into the right era.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t shiftedMonth = *month > 2 ? *month - 3 : *month + 9;
    // Counting months from March puts February last, so its leap day needs no special case: (153 *
    // m + 2) / 5 gives 0 for March, 31 for April and 61 for May.
    const std::int64_t dayOfYear = (153 * shiftedMonth + 2) / 5 + *day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 is the day count from 0000-03-01 to 1970-01-01. Example: 1970-01-01 gives y 1969, era
    // 4, yearOfEra 369, shiftedMonth 10, dayOfYear 306 and dayOfEra 135080, and 4 * 146097 +
    // 135080 - 719468 = 0.
    const std::int64_t days = era * 146097 + dayOfEra - 719468;

    const std::int64_t local = days * 86400 + *hour * 3600 + *minute * 60 + *second;
    std::int64_t offset = (*offsetHours * 60 + *offsetMinutes) * 60;
    // Byte 20 holds the sign, and the offset counts east of UTC, so "+0100" subtracts 3600 seconds
    // from the local time.
    if (bytes[20] == '-')
        offset = -offset;
    return local - offset;
}

std::optional<PowerLogEntry> PowerLogParser::displayEntry(std::int64_t ts, QStringView text)
{
    // Only surrounding blanks are tolerated; any other wording gives none.
    const QStringView message = trimmedBlanks(text, Blanks::anySpace);
    if (message == u"Display is turned off")
        return PowerLogEntry {ts, Kind::displayOff};
    if (message == u"Display is turned on")
        return PowerLogEntry {ts, Kind::displayOn};
    return std::nullopt;
}

std::optional<PowerLogEntry> PowerLogParser::wakeRequestEntry(std::int64_t ts, QStringView text)
{
    struct Candidate {
        bool next;
        QStringView process;
        QStringView type;
        std::int64_t delay;
        QStringView info;
    };
    std::vector<Candidate> candidates;
    // Each bracket is tried on its own; a bracket without a request, or with an unreadable delay,
    // is skipped.
    auto brackets = tables().bracket.globalMatch(text);
    while (brackets.hasNext()) {
        const QStringView inside = brackets.next().capturedView(1);
        const auto found = tables().request.match(inside);
        if (!found.hasMatch())
            continue;
        const auto delay = decimal(found.capturedView(4));
        if (!delay)
            continue;
        const auto info = tables().requestInfo.match(inside);
        candidates.push_back({!found.capturedView(1).isEmpty(), found.capturedView(2), found.capturedView(3), *delay,
                              info.hasMatch() ? info.capturedView(1) : QStringView()});
    }
    if (candidates.empty())
        return std::nullopt;

    // A starred request wins outright; otherwise min_element takes the smallest delay, the first
    // one among equals. Example: unstarred delays of 300 and 120 choose the 120 request.
    auto chosen = std::find_if(candidates.begin(), candidates.end(), [](const Candidate& c) { return c.next; });
    if (chosen == candidates.end())
        chosen = std::min_element(candidates.begin(), candidates.end(),
                                  [](const Candidate& a, const Candidate& b) { return a.delay < b.delay; });
    PowerLogEntry entry {ts, Kind::wakeRequest, chosen->type.toString(), firstCharacters(chosen->info)};
    entry.process = chosen->process.toString();
    entry.seconds = chosen->delay;
    return entry;
}

std::optional<PowerLogEntry> PowerLogParser::blockerEntry(std::int64_t ts, QStringView text)
{
    const auto found = tables().blocker.match(text);
    if (!found.hasMatch())
        return std::nullopt;
    const QString type = found.captured(3);
    // Only assertion types listed by SleepBlockerParser become entries.
    if (!SleepBlockerParser::types().contains(type))
        return std::nullopt;
    const auto hours = decimal(found.capturedView(5));
    const auto minutes = decimal(found.capturedView(6));
    const auto seconds = decimal(found.capturedView(7));
    if (!hours || !minutes || !seconds)
        return std::nullopt;
    // An hour count that fits 64 bits can still overflow once in seconds:
    // such a duration is as unreadable as one that does not fit at all.
    std::int64_t held = 0;
    // Example: "1:02:03" gives 3600 + 120 + 3 = 3723 seconds. Minutes and seconds have two digits
    // each, so their own sum stays small, and only the hour product and the final addition are
    // checked.
    if (__builtin_mul_overflow(*hours, std::int64_t(3600), &held)
        || __builtin_add_overflow(held, *minutes * 60 + *seconds, &held))
        return std::nullopt;

    // Group 4 is empty when the assertion has no quoted name, which gives an empty detail.
    PowerLogEntry entry {ts, found.capturedView(2) == u"Summary" ? Kind::blockerHeld : Kind::blockerReleased, type,
                         firstCharacters(found.capturedView(4))};
    entry.process = found.captured(1);
    entry.seconds = held;
    return entry;
}

bool PowerLogParser::mayHoldAwake(QStringView text)
{
    // Plain substring tests: a line that names neither SystemSleep nor NoIdleSleep, or that holds
    // " 00:00:" anywhere, is dropped before blockerEntry sees it.
    return (text.contains(u"SystemSleep") || text.contains(u"NoIdleSleep")) && !text.contains(u" 00:00:");
}

} // namespace quillmere
