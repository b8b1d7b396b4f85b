/*
 * Tests KernelSystemState, which builds a SystemState from files under a system root. The graphics
 * flag comes from the root domain's property list under ioreg, the last sleep from sysctl's
 * kern.sleeptime line, the boot time from proc/stat's btime line, and the setup date from the
 * creation time of a marker file. Each test writes only the files it needs into a temporary root,
 * so a missing or bad source shows its fallback. The last test checks SystemState's JSON, where
 * dates are ISO text and absent ones are left out.
 */
#include "QuillmereHardware/KernelSystemState.h"

#include "QuillmereCore/Coding.h"
#include "QuillmereCore/SystemClock.h"

#include "Platform/PropertyList/PropertyList.h"

#include "TestSupport/TestSupport.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

void writeRootDomain(const QTemporaryDir& root, const QVariantMap& properties)
{
    // The registry dump is a list of dictionaries, so the one entry is wrapped in a list and
    // written as an XML property list.
    test::writeFile(root.filePath("ioreg/IOPMrootDomain.plist"),
                    PropertyList::serialize(QVariantList {properties}, PropertyList::Format::Xml));
}

} // namespace

TEST(KernelSystemState, ReadsADarkWakeFromRealLookingFiles)
{
    const KernelSystemState reader {SystemRoot(test::fixturePath("KernelSystemState"))};
    const SystemState state = reader.read();
    // "System Capabilities" 1: the processor only, so a dark wake.
    EXPECT_FALSE(state.hasGraphics);
    // The sleep at 07:30:41 is later than the boot five days before; the
    // microseconds are dropped.
    EXPECT_EQ(state.lastSleepOrBoot, 1765780241.0);
}

TEST(KernelSystemState, TheSimulatedMacIsAwakeWithGraphicsSinceItsLastSleep)
{
    const SystemState state = KernelSystemState(SystemRoot(test::sourcePath("Platform/SimulatedMac"))).read();
    EXPECT_TRUE(state.hasGraphics);
    EXPECT_EQ(state.lastSleepOrBoot, 1797316241.0); // Tuesday 07:30:41 +01:00
}

TEST(KernelSystemState, GraphicsCapabilityComesFromBitOneAndDefaultsToTrue)
{
    struct Case {
        const char* name;
        std::optional<QVariant> capabilities; // none: no root domain at all
        bool hasGraphics;
    };
    // Bit 1, value 2, means graphics: 1 and 0 leave it clear, and 3 and 0x1A (binary 11010) set
    // it. A missing key, a value that is not a number (even the text "3"), or no root domain file
    // at all gives true.
    const Case cases[] = {
        {"processor only", QVariant(qint64(1)), false},
        {"processor and graphics", QVariant(qint64(3)), true},
        {"graphics and audio", QVariant(qint64(0x1A)), true},
        {"nothing", QVariant(qint64(0)), false},
        {"key missing", QVariant(), true},
        {"not a number", QVariant(QStringLiteral("3")), true},
        {"no root domain", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        // nullopt writes no file at all, while an invalid QVariant writes the root domain without
        // the key.
        if (c.capabilities) {
            QVariantMap properties {{"IOClass", "IOPMrootDomain"}};
            if (c.capabilities->isValid())
                properties.insert("System Capabilities", *c.capabilities);
            writeRootDomain(root, properties);
        }
        EXPECT_EQ(KernelSystemState(SystemRoot(root.path())).read().hasGraphics, c.hasGraphics);
    }
}

TEST(KernelSystemState, LastSleepOrBootIsTheLaterOfTheTwo)
{
    struct Case {
        const char* name;
        const char* sleepLine; // nullptr: no such name
        const char* btime;     // nullptr: no such line
        std::optional<double> expected;
    };
    // The result is the later of the sleep's sec and btime, with usec dropped, so 1797316241 s
    // plus 999999 µs against 1796890442 gives 1797316241.0. A garbled or negative sec is ignored,
    // and so is any time above 253402300799, while that value itself is kept. With neither time
    // usable, the result is absent.
    const Case cases[] = {
        {"never slept since boot", "kern.sleeptime: { sec = 0, usec = 0 } Thu Jan  1 01:00:00 1970", "1797000000", 1797000000.0},
        {"slept after boot", "kern.sleeptime: { sec = 1797316241, usec = 999999 } Tue Dec 15 07:30:41 2026", "1796890442", 1797316241.0},
        {"sleep time older than the boot", "kern.sleeptime: { sec = 1796000000, usec = 0 }", "1796890442", 1796890442.0},
        {"no sleep time", nullptr, "1796890442", 1796890442.0},
        {"no boot time", "kern.sleeptime: { sec = 1797316241, usec = 0 }", nullptr, 1797316241.0},
        {"garbled sleep time", "kern.sleeptime: { sec = soon, usec = 0 }", "1796890442", 1796890442.0},
        {"negative sleep time", "kern.sleeptime: { sec = -5, usec = 0 }", nullptr, std::nullopt},
        {"sleep time in the year 9999", "kern.sleeptime: { sec = 253402300799, usec = 0 }", "1796890442", 253402300799.0},
        {"sleep time past the year 9999", "kern.sleeptime: { sec = 253402300800, usec = 0 }", "1796890442", 1796890442.0},
        {"boot time past the year 9999", "kern.sleeptime: { sec = 1797316241, usec = 0 }", "253402300800", 1797316241.0},
        {"neither", nullptr, nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir root;
        test::writeFile(root.filePath("sysctl/names.txt"),
                        QByteArray("kern.ostype: Darwin\n") + (c.sleepLine ? QByteArray(c.sleepLine) + "\n" : ""));
        if (c.btime)
            test::writeFile(root.filePath("proc/stat"), QByteArray("cpu  1 2 3 4\nbtime ") + c.btime + "\nprocesses 9\n");
        EXPECT_EQ(KernelSystemState(SystemRoot(root.path())).read().lastSleepOrBoot, c.expected);
    }
}

TEST(KernelSystemState, TimesNearTheLargestIntegerAreAbsent)
{
    // Each time alone; either once overflowed turning into a date.
    struct Case {
        const char* fixture;
        const char* placedAt;
    };
    const Case cases[] = {
        {"Hostile/sleeptime-int64-max.txt", "sysctl/names.txt"},
        {"Hostile/btime-int64-max.txt", "proc/stat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        QTemporaryDir root;
        // Only this one file exists in the root, so the state has no other time to fall back on.
        test::writeFile(root.filePath(c.placedAt), test::readFile(test::fixturePath(c.fixture)));
        const SystemState state = KernelSystemState(SystemRoot(root.path())).read();
        EXPECT_EQ(state.lastSleepOrBoot, std::nullopt);
        // With no time, the JSON holds hasGraphics alone.
        EXPECT_EQ(nlohmann::json(state).dump(), R"({"hasGraphics":true})");
    }
}

TEST(KernelSystemState, SetupDateIsTheMarkersCreationTime)
{
    QTemporaryDir root;
    // The clock is read before the marker is written and again after the read, bracketing its
    // creation.
    const double before = systemClockSeconds();
    test::writeFile(root.filePath("private/var/db/.AppleSetupDone"), "");
    const auto setupDate = KernelSystemState(SystemRoot(root.path())).read().setupDate;
    const double after = systemClockSeconds();
    // A nullopt here means this file system gave no creation time, so the test skips instead of
    // failing.
    if (!setupDate)
        GTEST_SKIP() << "this file system does not record creation times";
    // Between the two readings, however long the machine took; a second either
    // side for file systems that keep coarse times.
    EXPECT_GE(*setupDate, before - 1.0);
    EXPECT_LE(*setupDate, after + 1.0);

    // Changing the file later does not move its creation time.
    QFile marker(root.filePath("private/var/db/.AppleSetupDone"));
    ASSERT_TRUE(marker.open(QIODevice::Append));
    // Opening to append writes nothing; moving the modification time far back is the only change,
    // and setupDate must not follow it.
    marker.setFileTime(QDateTime::fromSecsSinceEpoch(1700000000), QFileDevice::FileModificationTime);
    marker.close();
    EXPECT_EQ(KernelSystemState(SystemRoot(root.path())).read().setupDate, setupDate);
}

TEST(KernelSystemState, NothingToReadGivesTheFallbacks)
{
    QTemporaryDir root;
    const SystemState state = KernelSystemState(SystemRoot(root.path())).read();
    // An empty root gives graphics true and no times.
    EXPECT_EQ(state, (SystemState {true, std::nullopt, std::nullopt}));
    EXPECT_EQ(nlohmann::json(state).dump(), R"({"hasGraphics":true})");
}

TEST(SystemState, CodesDatesAsISOTextAndLeavesAbsentOnesOut)
{
    const SystemState state {false, 1797316241.0, 1702291200.0};
    const nlohmann::json json = state;
    // Dates are coded as UTC text ending in Z, so the +01:00 local time in an earlier test appears
    // here an hour earlier.
    EXPECT_EQ(json.dump(), R"({"hasGraphics":false,"lastSleepOrBoot":"2026-12-15T06:30:41Z","setupDate":"2023-12-11T10:40:00Z"})");
    EXPECT_EQ(json.get<SystemState>(), state);

    const SystemState withoutSetup {true, 1797316241.0, std::nullopt};
    EXPECT_FALSE(nlohmann::json(withoutSetup).contains("setupDate"));
    EXPECT_EQ(nlohmann::json::parse(R"({"hasGraphics":true,"lastSleepOrBoot":"2026-12-15T06:30:41Z"})").get<SystemState>(),
              withoutSetup);
    // hasGraphics is required, and setupDate is optional but must be ISO text when present, so
    // "yesterday" fails with DecodingError.
    EXPECT_THROW(nlohmann::json::parse(R"({"lastSleepOrBoot":"2026-12-15T06:30:41Z"})").get<SystemState>(),
                 DecodingError);
    EXPECT_THROW(nlohmann::json::parse(R"({"hasGraphics":true,"setupDate":"yesterday"})").get<SystemState>(),
                 DecodingError);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
