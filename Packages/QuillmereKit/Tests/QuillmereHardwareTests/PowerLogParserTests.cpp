/*
 * Tests PowerLogParser, which turns the text of a sleep and wake log into PowerLogEntry values. It
 * is tested through parse() on whole texts and through its parts: epoch() for stamps, fields() for
 * splitting a line, mayHoldAwake() as a pre-filter, and the readers for wake requests, display
 * notices and assertions. parse() is checked against fixture files for every event kind, for lines
 * it must skip, for ordering within one second, and for stamps with differing offsets. Expected
 * instants come from utc(), which goes through QDateTime so the parser's own calendar arithmetic
 * is checked against an independent one. Further tests fix where long details are cut and that
 * concurrent first calls agree with a single-threaded run.
 */
#include "QuillmereHardware/PowerLogParser.h"

#include "PowerLogTestPrinting.h"
#include "TestSupport/TestSupport.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <thread>

using namespace quillmere;
namespace {
namespace QUILLMERE_UNIT_ID {

using Kind = PowerLogEntry::Kind;

namespace {

// Seconds since 1970 of a UTC time "yyyy-MM-ddTHH:mm:ss", through Qt's own
// calendar rather than the parser's arithmetic.
std::int64_t utc(const char* isoTime)
{
    // A string without an offset parses as local time. setTimeZone then keeps the same date and
    // clock fields but marks them as UTC, which yields the UTC instant rather than a converted
    // one.
    const QDateTime time = QDateTime::fromString(QString::fromLatin1(isoTime), Qt::ISODate);
    // An invalid string fails the test, but a value is still returned so the surrounding table
    // initialisers go on.
    EXPECT_TRUE(time.isValid()) << isoTime;
    QDateTime inUtc = time;
    inUtc.setTimeZone(QTimeZone::utc());
    return inUtc.toSecsSinceEpoch();
}

std::vector<PowerLogEntry> parseFixture(const char* name)
{
    // Reads from the PowerLog subfolder of the fixtures. An empty read fails the test instead of
    // silently comparing an empty parse.
    const QByteArray text = test::readFile(test::fixturePath(QString("PowerLog/") + name));
    EXPECT_FALSE(text.isEmpty()) << name;
    return PowerLogParser::parse(QString::fromUtf8(text));
}

// One event line as the tool writes it: the kind column padded, then a tab.
QString line(const QString& stamp, const QString& kind, const QString& text)
{
    // Pads the kind with spaces to 20 characters before the tab, the layout fields() accepts. A
    // kind of 20 or more characters is left as it is, with no space before the tab.
    return stamp + u' ' + kind.leftJustified(20) + u'\t' + text;
}

} // namespace

TEST(PowerLogParser, ReadsEveryKindOfEvent)
{
    // Empty braces mark fields an event does not carry. The last number is a duration in seconds
    // for assertions, where 01:02:03 gives 3723, and the request's deltaSecs for wake requests.
    const std::vector<PowerLogEntry> expected = {
        {utc("2024-01-15T06:58:02"), Kind::boot},
        {utc("2024-01-15T06:58:02"), Kind::chargeLevel, {}, {}, 100, false},
        {utc("2024-01-15T07:00:00"), Kind::displayOn},
        {utc("2024-01-15T08:12:40"), Kind::chargeLevel, {}, {}, 93, true},
        {utc("2024-01-15T08:12:41"), Kind::blockerHeld, "PreventUserIdleSystemSleep", "Playing audio", {}, {}, "Tunewell", 3723},
        {utc("2024-01-15T08:20:00"), Kind::blockerReleased, "NoIdleSleepAssertion",
         "com.apple.audio.context.preventuseridlesleep", {}, {}, "coreaudiod", 600},
        {utc("2024-01-15T08:31:12"), Kind::blockerReleased, "PreventSystemSleep", "", {}, {}, "backupd", 930},
        {utc("2024-01-15T09:05:00"), Kind::blockerHeld, "PreventUserIdleSystemSleep", "Exporting (1 of 3)", {}, {},
         "Render Helper", 7200},
        // A charge beyond 64 bits is unreadable; the power source still counts.
        {utc("2024-01-15T09:40:00"), Kind::chargeLevel, {}, {}, {}, true},
        {utc("2024-01-15T11:30:05"), Kind::displayOff},
        {utc("2024-01-15T11:30:06"), Kind::sleep, "lid", "Clamshell Sleep", 90, true},
        // The starred request is served next, though another one is due sooner.
        {utc("2024-01-15T11:30:07"), Kind::wakeRequest, "SleepService", "com.apple.dasd:0:com.apple.apsd.apprefresh", {},
         {}, "dasd", 14545},
        {utc("2024-01-15T12:00:10"), Kind::darkWake, "maintenance", "rtc/Maintenance", 87, false},
        {utc("2024-01-15T12:00:55"), Kind::sleep, "back_to_sleep", "Maintenance Sleep", 87, false},
        // Nothing starred: the soonest, and of two equally soon the first.
        {utc("2024-01-15T12:00:56"), Kind::wakeRequest, "TimerPlugin",
         "com.apple.dasd:501:com.apple.routined.persistence", {}, {}, "dasd", 1798},
        // Wi-Fi and a user marker: the earlier row of the cause table wins.
        {utc("2024-01-15T13:00:58"), Kind::darkWake, "wifi", "SMC.OutboxNotEmpty smc.70070000 wifibt HID Activity/", 86,
         true},
        {utc("2024-01-15T13:01:30"), Kind::wake, "user", "UserActivity Assertion", 86, true},
        {utc("2024-01-15T13:11:45"), Kind::sleep, "idle", "Idle Sleep", 85, true},
        {utc("2024-01-15T13:21:45"), Kind::darkWake, "power", "SMC.OutboxNotEmpty smc.70070000 USB-C_plug/", 85, false},
        {utc("2024-01-15T13:22:05"), Kind::sleep, "back_to_sleep", "Sleep Service Back to Sleep", 85, false},
        {utc("2024-01-15T13:27:05"), Kind::darkWake, "bluetooth", "centauri-beta/", 86, false},
        {utc("2024-01-15T13:27:17"), Kind::sleep, "back_to_sleep", "Notification Wake Back to Sleep", 86, false},
        {utc("2024-01-15T13:33:57"), Kind::darkWake, "sleep_service", "rtc/SleepService /", 87, false},
        {utc("2024-01-15T13:34:27"), Kind::sleep, "other", "Thermal Emergency Sleep", 87, false},
        // Markers match only in their own letter case: "Lid" is not "lid".
        {utc("2024-01-15T13:34:57"), Kind::wake, "other", "EC.LidOpen/", 87, false},
        {utc("2024-01-15T13:36:57"), Kind::sleep, "other", "", 88, false},
        {utc("2024-01-15T13:37:00"), Kind::wakeRequest, "UserWake", "", {}, {}, "calendaragent", -12},
        {utc("2024-01-15T13:40:00"), Kind::wake, "user", "pwrbtn"},
        {utc("2024-01-15T13:45:00"), Kind::sleep, "menu", "Software Sleep"},
    };
    const auto entries = parseFixture("every-kind.txt");
    // Checking the size first makes every index below valid, and SCOPED_TRACE labels a mismatch
    // with its index.
    ASSERT_EQ(entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i], expected[i]);
    }
}

TEST(PowerLogParser, SkipsWhatIsNoEventAndReadsOn)
{
    // Headers, malformed columns, unknown kinds, impossible dates, assertions
    // that cannot hold the Mac awake and texts their reader cannot read: only
    // the last line of the file is an event.
    EXPECT_EQ(parseFixture("skipped-lines.txt"), std::vector<PowerLogEntry>({{utc("2024-01-15T08:00:00"), Kind::boot}}));

    // An empty text, blank lines, and a header with no event line all yield no entries.
    for (const char* text : {"", "\n\n", "Sleep/Wakes since boot at 2024-01-15 07:58:02 +0100 :0\n\nUUID: (null)\n"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(PowerLogParser::parse(text).empty());
    }
}

TEST(PowerLogParser, OrdersByTimeThenByKindWithinASecond)
{
    const auto at = utc("2024-01-15T07:00:00");
    // Time orders first: a displayOff one second earlier precedes boot, while another displayOff
    // shares the second. Within a second, entries follow the kind order listed here, and entries
    // alike in time and kind keep their order in the log.
    const std::vector<PowerLogEntry> expected = {
        {at - 1, Kind::displayOff},
        {at, Kind::boot},
        {at, Kind::darkWake, "maintenance", "rtc/Maintenance /", 80, true},
        {at, Kind::chargeLevel, {}, {}, 80, true},
        {at, Kind::sleep, "idle", "Idle Sleep", 80, true},
        {at, Kind::wake, "user", "HID Activity", 80, true},
        {at, Kind::displayOff},
        {at, Kind::displayOn},
        {at, Kind::wakeRequest, "SleepService", "", {}, {}, "dasd", 900},
        // Alike in time and kind: as the log has them.
        {at, Kind::blockerHeld, "PreventUserIdleSystemSleep", "Playing audio", {}, {}, "Tunewell", 1800},
        {at, Kind::blockerHeld, "NoIdleSleepAssertion", "com.apple.audio.context.preventuseridlesleep", {}, {},
         "coreaudiod", 1800},
        {at, Kind::blockerReleased, "PreventSystemSleep", "com.apple.backupd.Backup", {}, {}, "backupd", 930},
        {at + 1, Kind::displayOn},
    };
    EXPECT_EQ(parseFixture("same-second.txt"), expected);
}

TEST(PowerLogParser, ReadsEachStampWithItsOwnOffset)
{
    // Local times that run backwards at the end of summer time, a trip across
    // time zones, and a 30th of February: ordered by the instant they name.
    const std::vector<PowerLogEntry> expected = {
        {utc("2024-02-29T23:59:59"), Kind::boot},
        {utc("2024-03-01T00:00:00"), Kind::displayOn},
        {utc("2024-10-27T00:58:00"), Kind::sleep, "lid", "Clamshell Sleep", 70, true},
        {utc("2024-10-27T01:20:00"), Kind::darkWake, "maintenance", "rtc/Maintenance /", 69, true},
        {utc("2024-10-27T01:20:30"), Kind::sleep, "back_to_sleep", "Maintenance Sleep", 69, true},
        {utc("2024-12-31T22:59:30"), Kind::wake, "user", "lid", 64, true},
        {utc("2024-12-31T23:00:00"), Kind::displayOff},
        {utc("2025-01-01T00:00:00"), Kind::displayOn},
    };
    EXPECT_EQ(parseFixture("time-offsets.txt"), expected);
}

TEST(PowerLogParser, EpochConvertsStampsWithCivilArithmetic)
{
    struct Case {
        const char* stamp;
        std::optional<std::int64_t> expected;
    };
    // Out-of-range days and hours roll over: day 31 of month 2 in a leap year lands two days into
    // month 3, and hour 25 is one hour into the next day. An offset is subtracted, so +1400 moves
    // midnight back to 10:00 the day before and -0530 adds five and a half hours. A month outside
    // 1 to 12, a day of 0 or above 31, and anything not in the exact "yyyy-MM-dd HH:mm:ss" plus
    // four-digit signed offset layout give no value.
    const Case cases[] = {
        {"2024-01-15 08:00:00 +0100", utc("2024-01-15T07:00:00")},
        {"2025-06-30 23:59:59 -0530", utc("2025-07-01T05:29:59")},
        {"1970-01-01 00:00:00 +0000", 0},
        {"1970-01-01 00:00:00 -0000", 0},
        {"1969-12-31 23:59:59 +0000", -1},
        {"1600-02-29 12:00:00 +0000", utc("1600-02-29T12:00:00")},
        {"2100-03-01 00:00:00 +0000", utc("2100-03-01T00:00:00")},
        {"2024-02-31 00:00:00 +0000", utc("2024-03-02T00:00:00")},
        {"2023-02-29 00:00:00 +0000", utc("2023-03-01T00:00:00")},
        {"2024-01-01 25:00:00 +0000", utc("2024-01-02T01:00:00")},
        {"2024-01-01 00:00:00 +1400", utc("2023-12-31T10:00:00")},
        {"2024-13-01 00:00:00 +0000", std::nullopt},
        {"2024-00-01 00:00:00 +0000", std::nullopt},
        {"2024-01-00 00:00:00 +0000", std::nullopt},
        {"2024-01-32 00:00:00 +0000", std::nullopt},
        {"2024-01-1x 00:00:00 +0000", std::nullopt},
        {"2024-01-15T08:00:00+01:00", std::nullopt},
        {"2024-01-15 08:00:00 +010", std::nullopt},
        {"2024-01-15 08:00:00 +01000", std::nullopt},
        {"2024-01-15 08:00:00 \u22120100", std::nullopt}, // a minus sign that is not ASCII
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stamp);
        // Decoding from UTF-8 makes the escaped minus arrive as one non-ASCII character, which
        // must be rejected like any other non-ASCII sign.
        EXPECT_EQ(PowerLogParser::epoch(QString::fromUtf8(c.stamp)), c.expected);
    }
}

TEST(PowerLogParser, FieldsSplitsAnEventLineIntoItsColumns)
{
    struct Case {
        const char* name;
        QString line;
        bool accepted;
        const char* kind;
        QString text;
    };
    const QString stamp = "2024-01-15 08:00:00 -0700";
    // An accepted line has the stamp, one space, a known kind in its exact case, at least one
    // space, a tab, then the rest verbatim including further tabs. The stamp needs ASCII digits
    // and a + or - sign.
    const Case cases[] = {
        {"padded kind", stamp + " Sleep               \tEntering Sleep", true, "Sleep", "Entering Sleep"},
        {"one space", stamp + " Start \tpowerd", true, "Start", "powerd"},
        {"kind of two words", stamp + " Wake Requests       \t[*process=a]", true, "Wake Requests", "[*process=a]"},
        {"later tabs stay", stamp + " Notification  \tDisplay is turned off \t 12 ", true, "Notification",
         "Display is turned off \t 12 "},
        {"empty text", stamp + " Wake \t", true, "Wake", ""},
        {"tab right after the kind", stamp + " Sleep\tEntering Sleep", false, "", ""},
        {"spaces without a tab", stamp + " Sleep   Entering Sleep", false, "", ""},
        {"spaces to the end", stamp + " Sleep   ", false, "", ""},
        {"kind at the end", stamp + " Sleep", false, "", ""},
        {"two words without a space after", stamp + " Wake Requests\t[x]", false, "", ""},
        {"unknown kind", stamp + " PM Client Acks   \tDelays", false, "", ""},
        {"kind in other letters", stamp + " DARKWAKE   \tDarkWake", false, "", ""},
        {"no space after the stamp", stamp + "Sleep   \tEntering", false, "", ""},
        {"other sign", "2024-01-15 08:00:00 ~0700 Sleep \tx", false, "", ""},
        {"digit not ASCII", QString::fromUtf8("2024-01-15 08:00:0\u0669 +0100 Sleep \tx"), false, "", ""},
        {"stamp only", stamp + " ", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto fields = PowerLogParser::fields(c.line);
        // A wrong acceptance stops the whole test, so the field checks below run only when
        // acceptance matched.
        ASSERT_EQ(fields.has_value(), c.accepted);
        if (!fields)
            continue;
        // The fields are views into the line, hence toString() before comparing.
        EXPECT_EQ(fields->stamp.toString(), stamp);
        EXPECT_EQ(fields->kind.toString(), c.kind);
        EXPECT_EQ(fields->text.toString(), c.text);
    }
}

TEST(PowerLogParser, MayHoldAwakeIsACheapSubstringTest)
{
    struct Case {
        const char* text;
        bool expected;
    };
    // A text passes if it names one of the three assertion types in exact case and does not
    // contain " 00:00:", so a duration under one minute is dropped. 100:00:00 passes because the
    // text after its space begins "100:", not "00:00:".
    const Case cases[] = {
        {R"(PID 1(a) Summary PreventUserIdleSystemSleep "x" 00:01:00)", true},
        {R"(PID 1(a) Released NoIdleSleepAssertion "x" 12:00:00)", true},
        {R"(PID 1(a) Released PreventSystemSleep "x" 01:00:00)", true},
        {R"(PID 1(a) Released PreventSystemSleep "x" 00:00:59)", false},
        {R"(PID 1(a) Released PreventSystemSleep "x"  00:00:00)", false},
        {R"(PID 1(a) Released PreventSystemSleep "x" 100:00:00)", true}, // 100 hours, not " 00:00:"
        {R"(PID 1(a) Released preventsystemsleep "x" 01:00:00)", false},
        {R"(PID 1(a) Released UserIsActive "x" 01:00:00)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PowerLogParser::mayHoldAwake(QString::fromUtf8(c.text)), c.expected);
    }
}

TEST(PowerLogParser, WakeRequestChoosesTheRequestServedNext)
{
    struct Case {
        const char* name;
        const char* text;
        std::optional<PowerLogEntry> expected;
    };
    // Each bracket is one request. A starred bracket wins; otherwise the smallest deltaSecs wins,
    // negative delays included, and ties go to the earlier bracket. Brackets with no process or
    // with a deltaSecs too large to read are dropped before choosing, and text with no usable
    // bracket yields nothing.
    const Case cases[] = {
        {"star wins over a sooner one",
         "[process=a request=Maintenance deltaSecs=10] [*process=b request=UserWake deltaSecs=500 info=\"i\"]",
         PowerLogEntry {7, Kind::wakeRequest, "UserWake", "i", {}, {}, "b", 500}},
        {"without a star the soonest",
         "[process=a request=Maintenance deltaSecs=600] [process=b request=UserWake deltaSecs=-5]",
         PowerLogEntry {7, Kind::wakeRequest, "UserWake", "", {}, {}, "b", -5}},
        {"the first of two equally soon",
         "[process=a request=Maintenance deltaSecs=60] [process=b request=UserWake deltaSecs=60]",
         PowerLogEntry {7, Kind::wakeRequest, "Maintenance", "", {}, {}, "a", 60}},
        {"a bracket without a process is passed over",
         "[*request=UserWake deltaSecs=1] [process=b request=UserWake deltaSecs=60]",
         PowerLogEntry {7, Kind::wakeRequest, "UserWake", "", {}, {}, "b", 60}},
        {"an unreadable delay drops only its request",
         "[*process=a request=UserWake deltaSecs=99999999999999999999] [process=b request=UserWake deltaSecs=60]",
         PowerLogEntry {7, Kind::wakeRequest, "UserWake", "", {}, {}, "b", 60}},
        {"no request at all", "[info=\"x\"]", std::nullopt},
        {"no brackets", "process=a request=UserWake deltaSecs=60", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The time 7 is passed through unchanged into the chosen entry, and info becomes the
        // detail, empty when absent.
        EXPECT_EQ(PowerLogParser::wakeRequestEntry(7, QString::fromUtf8(c.text)), c.expected);
    }
}

TEST(PowerLogParser, DisplayAndBlockerReadersAcceptOnlyTheirLines)
{
    // Surrounding Unicode spaces such as the no-break and em spaces, and tabs, are trimmed before
    // an exact, case-sensitive match.
    EXPECT_EQ(PowerLogParser::displayEntry(5, QString::fromUtf8("\u00a0Display is turned off \t\u2003")),
              PowerLogEntry(5, Kind::displayOff));
    EXPECT_EQ(PowerLogParser::displayEntry(5, u"Display is turned on"), PowerLogEntry(5, Kind::displayOn));
    // Line breaks are not the spaces that are trimmed.
    EXPECT_EQ(PowerLogParser::displayEntry(5, u"Display is turned on\r"), std::nullopt);
    EXPECT_EQ(PowerLogParser::displayEntry(5, u"display is turned on"), std::nullopt);

    // The process name runs to the closing parenthesis and may contain spaces, text after the
    // duration is ignored, and 01:02:03 becomes 3723 seconds.
    EXPECT_EQ(PowerLogParser::blockerEntry(9, uR"(PID 4(a b) Released PreventSystemSleep "n" 01:02:03  id:0x0x1)"),
              PowerLogEntry(9, Kind::blockerReleased, "PreventSystemSleep", "n", {}, {}, "a b", 3723));
    // Each text breaks one rule: a leading space, an unknown action word, an assertion type
    // outside the accepted ones, or a duration part without two digits.
    for (const char* text : {
             R"( PID 4(a) Released PreventSystemSleep "n" 01:02:03)", // must start the text
             R"(PID 4(a) Created PreventSystemSleep "n" 01:02:03)",
             R"(PID 4(a) Released PreventUserIdleDisplaySleep "n" 01:02:03)",
             R"(PID 4(a) Released PreventSystemSleep "n" 01:2:03)",
         }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(PowerLogParser::blockerEntry(9, QString::fromUtf8(text)), std::nullopt);
    }
}

TEST(PowerLogParser, CutsLongDetailsBetweenCharactersNotBytes)
{
    const QString stamp = "2024-01-15 08:00:00 +0000";
    const QString eAcute = QString::fromUtf8("e\u0301");                          // two code points
    const QString flag = QString::fromUtf8("\U0001F1E9\U0001F1EA");                 // four UTF-16 units
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // joined emoji
    const QString precomposed = QString::fromUtf8("\u00e9");                      // two UTF-8 bytes
    struct Case {
        const char* name;
        QString line;
        QString detail;
    };
    // Details keep at most 200 user-perceived characters and never split one. 199 letters plus e
    // with its combining accent keep the accent, and 198 letters plus the joined emoji plus x make
    // exactly 200. The flag of four UTF-16 units counts once, 230 info letters are cut to 200, and
    // 200 two-byte letters stay whole while 201 lose one.
    const Case cases[] = {
        {"sleep reason", line(stamp, "Sleep", "Entering Sleep state due to '" + QString(199, u'a') + eAcute + "zz'"),
         QString(199, u'a') + eAcute},
        {"wake reason", line(stamp, "Wake", "Wake from Deep Idle : due to " + QString(198, u'w') + family + "xyz Using AC"),
         QString(198, u'w') + family + "x"},
        {"request info",
         line(stamp, "Wake Requests", "[*process=a request=UserWake deltaSecs=5 info=\"" + QString(230, u'i') + "\"]"),
         QString(200, u'i')},
        {"assertion name",
         line(stamp, "Assertions", "PID 1(a) Released PreventSystemSleep \"" + QString(199, u'b') + flag + "c\" 01:00:00"),
         QString(199, u'b') + flag},
        {"200 characters of 400 bytes stay whole",
         line(stamp, "Sleep", "Entering Sleep state due to '" + precomposed.repeated(200) + "'"), precomposed.repeated(200)},
        {"201 characters lose one",
         line(stamp, "Sleep", "Entering Sleep state due to '" + precomposed.repeated(201) + "'"), precomposed.repeated(200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto entries = PowerLogParser::parse(c.line);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].detail, c.detail);
    }
}

TEST(PowerLogParser, ThreadsParseAtTheSameTime)
{
    const QString text = QString::fromUtf8(test::readFile(test::fixturePath("PowerLog/every-kind.txt")));
    // Four threads each parse the same text into their own result slot, sharing only the text they
    // read.
    std::vector<std::vector<PowerLogEntry>> results(4);
    std::vector<std::thread> threads;
    // The first use builds the shared tables: let the threads race for it.
    for (auto& result : results)
        threads.emplace_back([&text, &result] { result = PowerLogParser::parse(text); });
    for (auto& thread : threads)
        thread.join();
    // The comparison run comes after all threads joined. It must find entries, so an unreadable
    // fixture cannot make every result trivially equal.
    const auto alone = PowerLogParser::parse(text);
    ASSERT_FALSE(alone.empty());
    for (const auto& result : results)
        EXPECT_EQ(result, alone);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
