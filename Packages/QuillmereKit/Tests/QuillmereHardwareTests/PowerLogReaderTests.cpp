/*
 * Tests PmsetPowerLog, which runs the pmset tool found under a system root with "-g log" and hands
 * the tool's output to PowerLogParser. FakePmset writes a shell script in place of the tool into a
 * temporary root, so each test controls the tool's argument check, its output and its exit status.
 * The SimulatedMac tests instead read the simulated log kept in the source tree. simulated() turns
 * a local time of that log into epoch seconds for comparing entries. The last test sets
 * QUILLMERE_SIMULATED_END and unsets it at its end, so that later tests in the same process read
 * the log unshifted.
 */
#include "QuillmereHardware/HardwareError.h"
#include "QuillmereHardware/PmsetPowerLog.h"
#include "QuillmereHardware/PowerLogParser.h"
#include "QuillmereHardware/SleepBlockerParser.h"

#include "Platform/Process/LaunchError.h"

#include "PowerLogTestPrinting.h"
#include "TestSupport/TestSupport.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>

using namespace quillmere;
namespace {
namespace QUILLMERE_UNIT_ID {

using Kind = PowerLogEntry::Kind;

namespace {

// A system root with a fake "/usr/bin/pmset".
class FakePmset {
public:
    // The body runs under /bin/sh. The temporary folder, and the fake tool in it, is removed when
    // the FakePmset is destroyed, so a log taken from log() is only usable while its fake lives.
    explicit FakePmset(const QByteArray& body)
    {
        test::writeScript(m_folder.path() + "/usr/bin/pmset", "#!/bin/sh\n" + body + "\n");
    }
    // Each call builds a fresh PmsetPowerLog over the fake root. Nothing is cached between reads.
    PmsetPowerLog log() const { return PmsetPowerLog(Command(SystemRoot(m_folder.path()))); }

private:
    QTemporaryDir m_folder;
};

// Seconds since 1970 of a local time of the simulated Mac, whose logs are at +01:00.
std::int64_t simulated(const char* localTime)
{
    // An ISO text without an offset parses as a wall-clock time; setTimeZone then pins that same
    // wall clock to +3600 s. For example, "2026-12-13T16:02:11" becomes 15:02:11 UTC.
    QDateTime time = QDateTime::fromString(QString::fromLatin1(localTime), Qt::ISODate);
    time.setTimeZone(QTimeZone(3600));
    // This uses EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in
    // functions returning void.
    EXPECT_TRUE(time.isValid()) << localTime;
    return time.toSecsSinceEpoch();
}

} // namespace

TEST(PmsetPowerLog, AsksTheToolForItsLogAndParsesIt)
{
    const QString fixture = test::fixturePath("PowerLog/every-kind.txt");
    // Anything but exactly "-g log" fails the tool, and with it the read.
    FakePmset pmset("[ \"$#\" -eq 2 ] && [ \"$1\" = -g ] && [ \"$2\" = log ] || exit 64\nexec cat '" + fixture.toUtf8() + "'");
    const auto entries = pmset.log().read();
    EXPECT_EQ(entries.size(), 29u);
    // Reading through the tool must give exactly what parsing the fixture's UTF-8 text gives
    // directly.
    EXPECT_EQ(entries, PowerLogParser::parse(QString::fromUtf8(test::readFile(fixture))));
}

TEST(PmsetPowerLog, RepairsInvalidUtf8)
{
    // printf emits the byte \377, which is not valid UTF-8. Each '"'"' closes, quotes and reopens
    // the single-quoted shell string to put a literal quote into the output, and %% prints a
    // single %.
    FakePmset pmset(R"(printf '2024-01-15 08:00:00 +0000 Sleep   \tEntering Sleep state due to '"'"'Idle \377Sleep'"'"': Using AC (Charge:50%%)\n')");
    const auto entries = pmset.log().read();
    ASSERT_EQ(entries.size(), 1u);
    // The invalid byte comes back as U+FFFD instead of failing the read or dropping the line.
    EXPECT_EQ(entries[0].detail, QString::fromUtf8("Idle \uFFFDSleep"));
    EXPECT_EQ(entries[0].cause, "other");
    EXPECT_EQ(entries[0].charge, 50);
}

TEST(PmsetPowerLog, PassesTheRunnersErrorsOn)
{
    // The script prints a valid line before exiting with 1, so the read must fail on the exit
    // status even though it was given parseable output.
    FakePmset failing("echo '2024-01-15 08:00:00 +0000 Start \\tpowerd process is started'\nexit 1");
    try {
        failing.log().read();
        ADD_FAILURE() << "no error";
    } catch (const HardwareError& error) {
        EXPECT_EQ(error, HardwareError::commandFailed("/usr/bin/pmset exited with 1"));
    }

    QTemporaryDir empty;
    PmsetPowerLog missing {Command(SystemRoot(empty.path()))};
    // With no tool under the root at all, the launch failure passes through as LaunchError rather
    // than becoming a HardwareError.
    EXPECT_THROW(missing.read(), LaunchError);
}

TEST(PmsetPowerLog, SimulatedMacLogParsesWhole)
{
    const SystemRoot root(test::sourcePath("Platform/SimulatedMac"));
    const auto entries = PmsetPowerLog(Command(root)).read();
    ASSERT_FALSE(entries.empty());

    // Count, line by line, what each event line must give, with plain text
    // tests of our own: the parser may skip only what is meant to be skipped.
    const QString log = QString::fromUtf8(test::readFile(root.path("/usr/share/simulated/pmset-g-log.txt")));
    // These are the header and separator lines of the log, which fields() is expected to reject.
    const QStringList others = {"Sleep/Wakes since boot", "Time stamp", "==========", "UUID: "};
    std::int64_t previous = 0;
    size_t events = 0;
    size_t chargeLevels = 0;
    size_t blockers = 0;
    for (const QString& line : log.split(u'\n', Qt::SkipEmptyParts)) {
        SCOPED_TRACE(line.toStdString());
        const auto fields = PowerLogParser::fields(line);
        if (!fields) {
            // mid(26) skips the stamp "2024-01-15 08:00:00 +0000 " (10 + 1 + 8 + 1 + 5 + 1 = 26
            // characters), so the acks lines are recognised by their text after the stamp.
            const bool known = std::any_of(others.begin(), others.end(), [&](const QString& o) { return line.startsWith(o); })
                || line.mid(26).startsWith("PM Client Acks") || line.mid(26).startsWith("Kernel Client Acks");
            EXPECT_TRUE(known);
            continue;
        }
        const auto ts = PowerLogParser::epoch(fields->stamp);
        ASSERT_TRUE(ts.has_value());
        EXPECT_GE(*ts, previous) << "the log is written in time order";
        previous = *ts;
        const QString text = fields->text.toString();
        // Every line that is not an Assertions line counts as one event. Assertions lines count
        // only as a charge level or a held or released blocker of a type SleepBlockerParser knows,
        // so the totals below fail if the parser skips or adds a single line.
        if (fields->kind != u"Assertions")
            ++events;
        else if (text.startsWith("Summary-") && text.contains("(Charge: "))
            ++chargeLevels;
        else if ((text.contains(") Summary ") || text.contains(") Released ")) && !text.contains(" 00:00:")
                 && std::any_of(SleepBlockerParser::types().begin(), SleepBlockerParser::types().end(),
                                [&](const QString& type) { return text.contains(" " + type + " "); }))
            ++blockers;
    }
    // This counts the entries whose kind is any of the listed kinds.
    const auto count = [&](std::initializer_list<Kind> kinds) {
        return size_t(std::count_if(entries.begin(), entries.end(), [&](const PowerLogEntry& e) {
            return std::find(kinds.begin(), kinds.end(), e.kind) != kinds.end();
        }));
    };
    EXPECT_EQ(count({Kind::boot, Kind::sleep, Kind::wake, Kind::darkWake, Kind::displayOff, Kind::displayOn,
                     Kind::wakeRequest}),
              events);
    EXPECT_EQ(count({Kind::chargeLevel}), chargeLevels);
    EXPECT_EQ(count({Kind::blockerHeld, Kind::blockerReleased}), blockers);
    // Uses is_sorted with <, so entries sharing a timestamp are allowed; only a later entry before
    // an earlier one fails.
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                               [](const PowerLogEntry& a, const PowerLogEntry& b) { return a.ts < b.ts; }));
}

TEST(PmsetPowerLog, SimulatedMacLogTellsTheStoryOfItsReadme)
{
    const auto entries = PmsetPowerLog(Command(SystemRoot(test::sourcePath("Platform/SimulatedMac")))).read();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries.front(), PowerLogEntry(simulated("2026-12-13T16:02:11"), Kind::boot));
    // The log's last entry is a charge level of 64 on battery.
    EXPECT_EQ(entries.back(), PowerLogEntry(simulated("2026-12-15T14:04:52"), Kind::chargeLevel, {}, {}, 64, true));

    // Asleep and awake take turns: no sleep without a wake in between.
    bool asleep = false;
    // A dark wake ends a sleep just as a full wake does.
    for (const auto& e : entries) {
        if (e.kind == Kind::sleep) {
            EXPECT_FALSE(asleep) << e.ts;
            asleep = true;
        } else if (e.kind == Kind::wake || e.kind == Kind::darkWake) {
            EXPECT_TRUE(asleep) << e.ts;
            asleep = false;
        }
    }

    // Returns the first entry of that kind at exactly that local time, or entries.end() when there
    // is none.
    const auto find = [&](Kind kind, const char* localTime) {
        return std::find_if(entries.begin(), entries.end(),
                            [&](const PowerLogEntry& e) { return e.kind == kind && e.ts == simulated(localTime); });
    };
    // Sunday: lid closed at 23:40 on the adapter at the 80 % limit.
    const auto sunday = find(Kind::sleep, "2026-12-13T23:40:13");
    ASSERT_NE(sunday, entries.end());
    EXPECT_EQ(sunday->cause, "lid");
    EXPECT_EQ(sunday->charge, 80);
    EXPECT_EQ(sunday->onBattery, false);

    // Monday: the media app held the Mac awake for an hour with its display off.
    const auto released = find(Kind::blockerReleased, "2026-12-14T23:48:14");
    ASSERT_NE(released, entries.end());
    EXPECT_EQ(released->process, "Tunewell");
    EXPECT_EQ(released->seconds, 3604);

    // The bad night: lid closed at 23:55 on battery, woken at 07:45, 9 points lost,
    // a dark wake every 15 minutes asked for by the media app's helper.
    const auto lidClosed = find(Kind::sleep, "2026-12-14T23:55:06");
    const auto woken = find(Kind::wake, "2026-12-15T07:45:02");
    ASSERT_NE(lidClosed, entries.end());
    ASSERT_NE(woken, entries.end());
    ASSERT_TRUE(lidClosed->charge && woken->charge);
    EXPECT_EQ(*lidClosed->charge - *woken->charge, 9);
    EXPECT_EQ(lidClosed->onBattery, true);
    EXPECT_EQ(woken->onBattery, true);
    // Counting between the two iterators relies on the sorted order checked above; the range is
    // half-open, so the wake itself is not counted.
    const auto darkWakes = std::count_if(lidClosed, woken, [](const PowerLogEntry& e) { return e.kind == Kind::darkWake; });
    const auto helperRequests = std::count_if(lidClosed, woken, [](const PowerLogEntry& e) {
        return e.kind == Kind::wakeRequest && e.process == "TunewellAgent" && e.seconds && *e.seconds <= 900;
    });
    EXPECT_EQ(darkWakes, 31);
    // Requests of at most 900 s, that is 15 minutes, are counted: 32 requests against 31 dark
    // wakes.
    EXPECT_EQ(helperRequests, 32);
}

TEST(PmsetPowerLog, SimulatedMacStoryEndsWhenTheDemoSaysSo)
{
    const SystemRoot root(test::sourcePath("Platform/SimulatedMac"));
    const std::vector<PowerLogEntry> recorded = PmsetPowerLog(Command(root)).read();
    ASSERT_FALSE(recorded.empty());
    constexpr std::int64_t storyEnd = 1797339900; // 2026-12-15 14:05:00 +0100
    struct Case {
        const char* name;
        std::int64_t end;
    };
    const Case cases[] = {
        {"at its own end", storyEnd},
        {"over a new year and a leap day", storyEnd + 400 * 86400 + 13 * 3600 + 61},
        {"a minute earlier", storyEnd - 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With the variable set, the read is expected to shift every timestamp by the same amount,
        // so the log ends at c.end. For example, "a minute earlier" moves each entry back 60 s.
        qputenv("QUILLMERE_SIMULATED_END", QByteArray::number(c.end));
        std::vector<PowerLogEntry> expected = recorded;
        for (PowerLogEntry& entry : expected)
            entry.ts += c.end - storyEnd;
        EXPECT_EQ(PmsetPowerLog(Command(root)).read(), expected);
    }
    // A value that is not a number makes the read fail with HardwareError.
    qputenv("QUILLMERE_SIMULATED_END", "tomorrow");
    EXPECT_THROW(PmsetPowerLog(Command(root)).read(), HardwareError);
    // Unsetting the variable restores the unshifted log for any test that runs after this one.
    qunsetenv("QUILLMERE_SIMULATED_END");
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
