/*
 * Tests the journal-based power log. JournalPowerLog runs a fake journalctl script placed in a
 * temporary system root, and JournalPowerLogParser turns its JSON-lines export into boot, sleep
 * and wake entries. The helpers build records by hand: record writes realtime and monotonic stamps
 * in microseconds plus a boot id, kernel wraps a kernel-transport message, and sleepService with
 * entered or left gives the sleep service's start and end records. Expected entries are in whole
 * seconds, so microsecond times are divided by `second`.
 */
#include "QuillmereHardware/HardwareError.h"
#include "QuillmereHardware/JournalPowerLog.h"
#include "QuillmereHardware/JournalPowerLogParser.h"

#include "Platform/Process/LaunchError.h"

#include "PowerLogTestPrinting.h"
#include "TestSupport/TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmere;
namespace {
namespace QUILLMERE_UNIT_ID {

using Kind = PowerLogEntry::Kind;

namespace {

// A system root with a fake "/usr/bin/journalctl".
class FakeJournal {
public:
    explicit FakeJournal(const QByteArray& body)
    {
        // The script lands at usr/bin/journalctl inside the temporary folder, so log() runs it
        // through a root made from that folder.
        test::writeScript(m_folder.path() + "/usr/bin/journalctl", "#!/bin/sh\n" + body + "\n");
    }
    JournalPowerLog log() const { return JournalPowerLog(Command(SystemRoot(m_folder.path()))); }

private:
    QTemporaryDir m_folder;
};

std::int64_t utc(const char* time)
{
    // The appended Z makes the text parse as UTC, so the result does not depend on the machine's
    // time zone.
    const QDateTime parsed = QDateTime::fromString(QString::fromLatin1(time) + u'Z', Qt::ISODate);
    EXPECT_TRUE(parsed.isValid()) << time;
    return parsed.toSecsSinceEpoch();
}

PowerLogEntry sleepAt(const char* time, std::optional<QString> kind, QString detail = {})
{
    // For a sleep the third field is the kind, and the detail defaults to empty.
    return PowerLogEntry {utc(time), Kind::sleep, std::move(kind), std::move(detail)};
}

PowerLogEntry wakeAt(const char* time, std::optional<QString> reason = std::nullopt)
{
    // For a wake the optional reason fills both the third field and, as text, the detail; with no
    // reason they are nullopt and an empty string.
    const QString detail = reason.value_or(QString());
    return PowerLogEntry {utc(time), Kind::wake, std::move(reason), detail};
}

// One record as the export prints it; fields a test leaves out are left out.
QByteArray record(std::int64_t realtime, std::int64_t monotonic, const QByteArray& boot, const QByteArray& fields)
{
    // Timestamps are written as JSON strings, as the export writes them. fields must end without a
    // comma, because the closing brace follows it directly, and each record ends in a line feed so
    // one record takes one line.
    return "{\"__REALTIME_TIMESTAMP\":\"" + QByteArray::number(realtime) + "\",\"__MONOTONIC_TIMESTAMP\":\""
        + QByteArray::number(monotonic) + "\",\"_BOOT_ID\":\"" + boot + "\"," + fields + "}\n";
}

// Microseconds per second, the unit of both journal stamps.
constexpr std::int64_t second = 1'000'000;
const QByteArray sleepService = R"("_TRANSPORT":"journal","_UID":"0","_COMM":"systemd-sleep","PRIORITY":"6",)";
const QByteArray entered = R"("MESSAGE_ID":"6bbd95ee977941e497c48be27c254128","SLEEP":"suspend","MESSAGE":"Entering sleep state 'suspend'...")";
const QByteArray left = R"("MESSAGE_ID":"8811e6df2a8e40f58a94cea26f8ebf14","SLEEP":"suspend","MESSAGE":"System returned from sleep state.")";

QByteArray kernel(std::int64_t realtime, const QByteArray& message, const QByteArray& boot = "b1")
{
    // The monotonic stamp is fixed at 5 s, so the parser places this record's boot 5 s before its
    // realtime; that is the (t - 5 * second) boot that later tests expect.
    return record(realtime, 5 * second, boot, R"("_TRANSPORT":"kernel","MESSAGE":")" + message + '"');
}

} // namespace

TEST(JournalPowerLog, ReadsSleepsWakesAndBootsOfAnExport)
{
    const QString fixture = test::fixturePath("Journal/sleeps-and-boots.json");
    // The tool must be asked for JSON; anything else fails it, and the read.
    FakeJournal journal("case \" $* \" in *' --output=json '*) exec cat '" + fixture.toUtf8() + "';; esac\nexit 64");
    // Entries come out in time order. Sleeps carry the kernel's kind and, where the fixture has
    // it, a lid detail, and wakes carry the IRQ as their reason when one was logged.
    const std::vector<PowerLogEntry> expected {
        {utc("2026-12-14T07:58:10"), Kind::boot},
        sleepAt("2026-12-14T10:15:04", "s2idle"),
        wakeAt("2026-12-14T11:02:17", "IRQ 9"),
        // The kernel's lines of this sleep came in after the wake record.
        sleepAt("2026-12-14T12:30:01", "deep", "Lid closed"),
        wakeAt("2026-12-14T19:45:09"),
        // The failed attempt at 21:00 never slept. This sleep never ended.
        sleepAt("2026-12-14T23:10:01", "deep", "Lid closed"),
        // The lid closed in the last boot says nothing of this one's sleeps.
        {utc("2026-12-15T07:31:40"), Kind::boot},
        sleepAt("2026-12-15T12:00:00", "hibernate"),
        // Asleep again within the second of the wake: in one second a sleep
        // comes before a wake, as in every power log.
        sleepAt("2026-12-15T13:20:05", "s2idle"),
        wakeAt("2026-12-15T13:20:05"),
        wakeAt("2026-12-15T14:00:00", "IRQ 1"),
    };
    // Entries compare as whole values, so order, kind, reason and detail must all match.
    EXPECT_EQ(journal.log().read(), expected);
}

TEST(JournalPowerLog, ANothingMatchedExitIsAnEmptyJournalAndOtherFailuresAreErrors)
{
    // Nothing matched in a journal that holds the kernel's records.
    EXPECT_TRUE(FakeJournal("case \" $* \" in *' --lines=1 '*) echo '{\"_BOOT_ID\":\"b1\"}'; exit 0;; esac\nexit 1")
                    .log()
                    .read()
                    .empty());
    // A user who may not read the system's journal sees none of them: the
    // tool exits with 1 whatever it is asked, or prints nothing.
    for (const char* body : {"exit 1", "case \" $* \" in *' --lines=1 '*) exit 0;; esac\nexit 1"}) {
        // Neither script answers the --lines=1 probe with a record: one fails every call, the
        // other prints nothing. Both must give the same "cannot be read" error, whereas in the
        // first check the probe did print a record, so exit 1 meant an empty journal.
        SCOPED_TRACE(body);
        try {
            FakeJournal(body).log().read();
            // Reached only if read() returned normally.
            ADD_FAILURE() << "no error";
        } catch (const HardwareError& error) {
            EXPECT_EQ(error, HardwareError::commandFailed("/usr/bin/journalctl shows none of the kernel's records: "
                                                          "the system journal cannot be read"));
        }
    }

    try {
        // Exit 2 is not the nothing-matched status, so the failure carries the exit code even
        // though the tool printed output.
        FakeJournal("echo '{}'\nexit 2").log().read();
        ADD_FAILURE() << "no error";
    } catch (const HardwareError& error) {
        EXPECT_EQ(error, HardwareError::commandFailed("/usr/bin/journalctl exited with 2"));
    }
    QTemporaryDir empty;
    // With no journalctl under the root at all, the launch itself fails, and read() passes that on
    // as a LaunchError, not a HardwareError.
    EXPECT_THROW(JournalPowerLog(Command(SystemRoot(empty.path()))).read(), LaunchError);
}

TEST(JournalPowerLogParser, TakesTheKernelAndTheServicesRunningAsRootOnly)
{
    // t is in microseconds, the unit of the records' realtime stamps.
    const std::int64_t t = utc("2026-12-14T10:00:00") * second;
    struct Case {
        const char* name;
        QByteArray start; // the record that begins the sleep
        bool sleeps;
    };
    // Only a record from the journal transport with _COMM systemd-sleep, _UID 0 and the start
    // record's MESSAGE_ID begins a sleep. A SYSLOG_IDENTIFIER claim, a uid other than root, or the
    // right text without the identifier does not.
    const Case cases[] = {
        {"the sleep service as root", record(t, second, "b1", sleepService + entered), true},
        {"another program naming itself the sleep service",
         record(t, second, "b1", R"("_TRANSPORT":"journal","_UID":"0","SYSLOG_IDENTIFIER":"systemd-sleep","_COMM":"logger",)" + entered), false},
        {"the sleep service's name, but not root",
         record(t, second, "b1", R"("_TRANSPORT":"journal","_UID":"1000","_COMM":"systemd-sleep",)" + entered), false},
        {"a sleep text without the record's identifier",
         record(t, second, "b1", sleepService + R"("MESSAGE":"Entering sleep state 'suspend'...")"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case ends with the same root wake record 60 s later, so the wake is always
        // reported; the sleep entry appears only when the start record is accepted.
        const auto entries = JournalPowerLogParser::parse(c.start + record(t + 60 * second, 2 * second, "b1", sleepService + left));
        ASSERT_EQ(entries.size(), c.sleeps ? 2u : 1u);
        // No kernel line names a reason here, so the wake's reason and detail stay empty.
        EXPECT_EQ(entries.back(), (PowerLogEntry {t / second + 60, Kind::wake}));
    }
}

TEST(JournalPowerLogParser, SkipsWhatIsNoRecordAndReadsOn)
{
    const std::int64_t t = utc("2026-12-14T10:00:00") * second;
    // kernel's fixed 5 s monotonic stamp puts this boot at t - 5 s, the one entry every case
    // expects.
    const QByteArray good = kernel(t, "Linux version 6.1.0");
    struct Case {
        const char* name;
        QByteArray line;
    };
    // A line is dropped when it is not a JSON object or is cut short, when its message is a byte
    // array, when it has no boot id, or when its realtime is not a number, is negative, or passes
    // 64 bits. It is also dropped when its monotonic stamp exceeds its realtime, or when its
    // message carries 20 000 extra bytes.
    const Case cases[] = {
        {"not JSON", "-- No entries --\n"},
        {"cut short", "{\"__REALTIME_TIMESTAMP\":\"17972350\n"},
        {"not an object", "[1,2,3]\n"},
        {"a message of bytes", record(t, second, "b2", R"("_TRANSPORT":"kernel","MESSAGE":[76,105,110,117,120,32])")},
        {"no boot", R"({"__REALTIME_TIMESTAMP":"1797235092050000","__MONOTONIC_TIMESTAMP":"1","_TRANSPORT":"kernel","MESSAGE":"Linux version 6"})" "\n"},
        {"a time that is no number", R"({"__REALTIME_TIMESTAMP":"17972x5092","__MONOTONIC_TIMESTAMP":"1","_BOOT_ID":"b2","_TRANSPORT":"kernel","MESSAGE":"Linux version 6"})" "\n"},
        {"a negative time", R"({"__REALTIME_TIMESTAMP":"-5","__MONOTONIC_TIMESTAMP":"1","_BOOT_ID":"b2","_TRANSPORT":"kernel","MESSAGE":"Linux version 6"})" "\n"},
        {"a time past 64 bits", R"({"__REALTIME_TIMESTAMP":"99999999999999999999","__MONOTONIC_TIMESTAMP":"1","_BOOT_ID":"b2","_TRANSPORT":"kernel","MESSAGE":"Linux version 6"})" "\n"},
        {"booted after its own record", record(t, t + 1, "b2", R"("_TRANSPORT":"kernel","MESSAGE":"Linux version 6")")},
        {"too long to be a record", kernel(t, "Linux version " + QByteArray(20'000, 'x'), "b2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PowerLogEntry> one {{(t - 5 * second) / second, Kind::boot}};
        // Each bad line is tried both before and after the good one, so a skipped line must
        // neither stop the parse nor spoil the record next to it.
        EXPECT_EQ(JournalPowerLogParser::parse(c.line + good), one);
        EXPECT_EQ(JournalPowerLogParser::parse(good + c.line), one);
    }
    // chopped(1) removes the final line feed, and the last record must still be read.
    EXPECT_EQ(JournalPowerLogParser::parse(good.chopped(1)).size(), 1u) << "a last line without its line feed";
}

TEST(JournalPowerLogParser, GivesTheKernelsLinesToTheSleepTheyBelongTo)
{
    const std::int64_t start = utc("2026-12-14T10:00:00") * second;
    // start and end are in microseconds, one hour apart.
    const std::int64_t end = start + 3600 * second;
    const QByteArray asleep = record(start, second, "b1", sleepService + entered);
    const QByteArray awake = record(end, 2 * second, "b1", sleepService + left);
    struct Case {
        const char* name;
        QByteArray journal;
        std::optional<QString> kind;
        std::optional<QString> reason;
    };
    const Case cases[] = {
        {"none: the service's word", asleep + awake, "suspend", std::nullopt},
        {"inside the sleep", asleep + kernel(start, "PM: suspend entry (deep)") + kernel(end, "PM: Triggering wakeup from IRQ 14") + awake,
         "deep", "IRQ 14"},
        {"the first of each wins",
         asleep + kernel(start, "PM: suspend entry (s2idle)") + kernel(start, "PM: suspend entry (deep)")
             + kernel(end, "PM: Triggering wakeup from IRQ 9") + kernel(end, "PM: Triggering wakeup from IRQ 1") + awake,
         "s2idle", "IRQ 9"},
        {"a minute after the wake", asleep + awake + kernel(end + 60 * second, "PM: suspend entry (deep)"), "deep", std::nullopt},
        {"later: some other sleep's", asleep + awake + kernel(end + 61 * second, "PM: suspend entry (deep)"), "suspend", std::nullopt},
        {"of another boot", asleep + awake + kernel(end, "PM: suspend entry (deep)", "b2"), "suspend", std::nullopt},
        {"before the sleep", kernel(start - second, "PM: Triggering wakeup from IRQ 9") + asleep + awake, "suspend", std::nullopt},
        {"a kind that is no word", asleep + kernel(start, "PM: suspend entry (Deep Sleep)") + awake, "suspend", std::nullopt},
        {"an IRQ that is no number", asleep + kernel(end, "PM: Triggering wakeup from IRQ 9a") + awake, "suspend", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto entries = JournalPowerLogParser::parse(c.journal);
        ASSERT_EQ(entries.size(), 2u);
        // The sleep's detail stays empty in every case.
        EXPECT_EQ(entries[0], (PowerLogEntry {start / second, Kind::sleep, c.kind}));
        // The wake's reason doubles as its detail text, or is empty when there is none.
        EXPECT_EQ(entries[1], (PowerLogEntry {end / second, Kind::wake, c.reason, c.reason.value_or(QString())}));
    }
}

TEST(JournalPowerLogParser, AWakeWhoseSleepTheJournalNoLongerHoldsIsStillAWake)
{
    const std::int64_t t = utc("2026-12-14T10:00:00") * second;
    // The kernel's suspend line has no sleep service start record to join, so only the wake is
    // reported, and it has no reason.
    const auto entries = JournalPowerLogParser::parse(kernel(t - second, "PM: suspend entry (deep)")
                                                      + record(t, second, "b1", sleepService + left));
    EXPECT_EQ(entries, (std::vector<PowerLogEntry> {{t / second, Kind::wake}}));
}

TEST(JournalPowerLog, ReadsThisMachinesJournal)
{
    if (!QFile::exists(QStringLiteral("/usr/bin/journalctl")))
        GTEST_SKIP() << "this machine has no journal tool";
    // A SystemRoot made with no path reads this machine's own files.
    JournalPowerLog journal {Command(SystemRoot())};
    std::vector<PowerLogEntry> entries;
    try {
        entries = journal.read();
    } catch (const HardwareError& error) {
        // A journal hidden from this user is a skip, not a failure; any other error fails the
        // test.
        if (error.detail().endsWith(QStringLiteral("the system journal cannot be read")))
            GTEST_SKIP() << "this machine's journal shows no kernel records to this user";
        FAIL() << error.what();
    }
    for (const PowerLogEntry& entry : entries) {
        SCOPED_TRACE(::testing::PrintToString(entry));
        EXPECT_TRUE(entry.kind == Kind::boot || entry.kind == Kind::sleep || entry.kind == Kind::wake);
        // Journal entries fill only the time, kind and texts: the charge, battery, process and
        // seconds fields stay empty.
        EXPECT_FALSE(entry.charge || entry.onBattery || entry.process || entry.seconds);
    }
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
