/*
 * Tests the reader of a Mac's live activity (open apps, dock apps, front app path, idle time,
 * memory and storage) against a temporary system root that each test builds anew. Machine lays out
 * a Mac root with fixed memory figures and an IOHIDSystem registry plist that holds the idle time.
 * installTool adds an lsappinfo shell script that prints canned answers and logs its arguments, so
 * a test can check both the result and which questions were asked, in order. Each test runs
 * LiveMachineActivity(root).read() and compares fields; the last test checks the JSON form on its
 * own.
 */
#include "QuillmereHardware/LiveMachineActivity.h"

#include "QuillmereCore/Coding.h"

#include "Platform/PropertyList/PropertyList.h"

#include "MacRoot.h"
#include "TestSupport/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// A Mac with memory figures, an idle time and, when given, a launch-services
// tool that answers from files and notes each call.
class Machine {
public:
    Machine()
    {
        test::makeMacRoot(m_folder.path());
        // 8388608 kB times 1024 is 8589934592 bytes, the 8ull << 30 the first test expects as the
        // total.
        test::writeFile(file("proc/meminfo"), "MemTotal: 8388608 kB\nMemFree: 1048576 kB\nActive(anon): 2097152 kB\n"
                                              "SwapTotal: 0 kB\nSwapFree: 0 kB\n");
        test::writeFile(file("proc/vmstat"), "pgpgin 0\n");
        // Every Machine starts 12.9e9 ns idle, which reads as 12 whole seconds unless a test calls
        // setIdle again.
        setIdle(qint64(12'900'000'000)); // 12.9 s
    }

    QString file(const QString& relative) const { return m_folder.filePath(relative); }
    SystemRoot root() const { return SystemRoot(m_folder.path()); }

    // An invalid QVariant leaves the HIDIdleTime key out altogether; any other variant, such as a
    // string or a double, is written as given so that tests can offer values of the wrong type.
    void setIdle(const QVariant& nanoseconds)
    {
        QVariantMap system {{"IOClass", "IOHIDSystem"}};
        if (nanoseconds.isValid())
            system.insert("HIDIdleTime", nanoseconds);
        // The registry answer is a list holding one dictionary, serialized as XML.
        test::writeFile(file("ioreg/IOHIDSystem.plist"), PropertyList::serialize(QVariantList {system}, PropertyList::Format::Xml));
    }

    // The tool prints answers/<first argument> and, for "info", answers/info-<ASN>.
    void installTool(const QByteArray& list, const QByteArray& front, const QByteArray& info)
    {
        test::writeFile(file("answers/list"), list);
        test::writeFile(file("answers/front"), front);
        test::writeFile(file("answers/info"), info);
        // The script finds the answers folder two levels above usr/bin, appends all its arguments
        // as one line to answers/calls, and prints answers/<first argument> whatever arguments
        // follow.
        test::writeScript(file("usr/bin/lsappinfo"),
                          "#!/bin/sh\n"
                          "answers=\"$(dirname \"$0\")/../../answers\"\n"
                          "echo \"$*\" >> \"$answers/calls\"\n"
                          "cat \"$answers/$1\"\n");
    }

    // With no tool installed, or none run, the log is absent and the list is empty; each entry is
    // one call's arguments joined by spaces.
    QStringList calls() const
    {
        QFile log(file("answers/calls"));
        if (!log.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir m_folder;
};

// Finder and java carry the Foreground type and Dock does not; only Finder has a bundle path, so
// the first test expects two open apps but a single dock app.
const QByteArray threeApps = " 1) \"Finder\" ASN:0x0-5005:\n    bundle path=\"/System/Library/CoreServices/Finder.app\"\n"
                             "    pid = 623 type=\"Foreground\"\n"
                             " 2) \"java\" ASN:0x0-6006:\n    executable path=\"/opt/jdk/bin/java\"\n"
                             "    pid = 1022 type=\"Foreground\"\n"
                             " 3) \"Dock\" ASN:0x0-3003:\n    bundle path=\"/System/Library/CoreServices/Dock.app\"\n"
                             "    pid = 611 type=\"UIElement\"\n";

} // namespace

TEST(LiveMachineActivity, ReadsAppsFrontAppIdleTimeAndMemory)
{
    Machine machine;
    // The front answer is padded with a newline and spaces, and the info answer holds the
    // executable path the reader must pull out.
    machine.installTool(threeApps, "\n  ASN:0x0-5005:  \n",
                        "\"Finder\" ASN:0x0-5005: (in front)\n    executable path=\"/System/Library/CoreServices/Finder.app/Contents/MacOS/Finder\"\n");
    const MachineActivity activity = LiveMachineActivity(machine.root()).read();

    // Two entries carry the foreground type; only one of them has a bundle path.
    EXPECT_EQ(activity.appsOpen, 2);
    EXPECT_EQ(activity.dockApps, QStringList {"/System/Library/CoreServices/Finder.app"});
    EXPECT_EQ(activity.frontPath, QString("/System/Library/CoreServices/Finder.app/Contents/MacOS/Finder"));
    EXPECT_EQ(activity.idleSeconds, 12);
    ASSERT_TRUE(activity.memory.has_value());
    EXPECT_EQ(activity.memory->total, 8ull << 30);
    EXPECT_TRUE(activity.storage.has_value());
    // The front app's text is trimmed before it is asked about.
    EXPECT_EQ(machine.calls(), (QStringList {"list", "front", "info -only executablepath ASN:0x0-5005:"}));
}

// Only the first case lacks an ASN, so the reader stops after list and front and makes two calls;
// every other case asks for info and makes three, and only a quoted path that starts with "/" and
// is the first marker is taken.
TEST(LiveMachineActivity, FrontPathNeedsAnASNAndAnAbsoluteQuotedPath)
{
    struct Case {
        const char* name;
        QByteArray front;
        QByteArray info;
        std::optional<QString> frontPath;
        bool asksForInfo;
    };
    const Case cases[] = {
        {"front output that is no ASN", "Finder\n", "executable path=\"/Finder\"", std::nullopt, false},
        {"a relative path", "ASN:0x0-5005:", "executable path=\"Finder.app/Contents/MacOS/Finder\"", std::nullopt, true},
        {"no closing quote", "ASN:0x0-5005:", "executable path=\"/Finder", std::nullopt, true},
        {"no marker", "ASN:0x0-5005:", "\"LSExecutablePath\"=\"/Finder\"", std::nullopt, true},
        {"the first marker counts", "ASN:0x0-5005:", "executable path=\"/A\"\nexecutable path=\"/B\"", QString("/A"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Machine machine;
        machine.installTool(threeApps, c.front, c.info);
        EXPECT_EQ(LiveMachineActivity(machine.root()).read().frontPath, c.frontPath);
        EXPECT_EQ(machine.calls().size(), c.asksForInfo ? 3 : 2);
    }
}

// Without lsappinfo, the app figures are absent, yet memory, storage and idle time are still read,
// and dockApps still serializes as an empty array.
TEST(LiveMachineActivity, WithoutTheToolTheOtherFiguresAreStillRead)
{
    Machine machine;
    const MachineActivity missing = LiveMachineActivity(machine.root()).read();
    EXPECT_EQ(missing.appsOpen, std::nullopt);
    EXPECT_TRUE(missing.dockApps.isEmpty());
    EXPECT_EQ(missing.frontPath, std::nullopt);
    EXPECT_TRUE(missing.memory.has_value());
    EXPECT_TRUE(missing.storage.has_value());
    EXPECT_EQ(missing.idleSeconds, 12);
    EXPECT_EQ(nlohmann::json(missing)["dockApps"], nlohmann::json::array());

    // The script prints a line that looks like a foreground app but exits with 1.
    test::writeScript(machine.file("usr/bin/lsappinfo"), "#!/bin/sh\necho ' 1) \"A\" type=\"Foreground\"'\nexit 1\n");
    const MachineActivity failing = LiveMachineActivity(machine.root()).read();
    EXPECT_EQ(failing.appsOpen, std::nullopt); // the output of a failed run is not used
    EXPECT_TRUE(failing.memory.has_value());
}

// Seconds are truncated, so 5.5e9 ns gives 5. 9.2e18 fits below the int64 maximum of about
// 9.223e18 and gives 9.2e9 s, while 2^63 is one past that maximum and, like 1e300, a negative
// count, the text "12" or a missing key, gives none.
TEST(LiveMachineActivity, IdleSecondsAreWholeAndNeverNegative)
{
    struct Case {
        const char* name;
        QVariant nanoseconds;
        std::optional<std::int64_t> seconds;
    };
    const Case cases[] = {
        {"12.9 s", qint64(12'900'000'000), 12},
        {"just now", qint64(0), 0},
        {"as a real", 5.5e9, 5},
        {"negative", qint64(-1'000'000'000), std::nullopt},
        {"a real just inside 64 bits of nanoseconds", 9.2e18, 9'200'000'000},
        {"a real of 2^63 nanoseconds, beyond the count", 0x1p63, std::nullopt},
        {"a real of 1e300", 1e300, std::nullopt},
        {"not a number", QStringLiteral("12"), std::nullopt},
        {"not kept", QVariant(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Machine machine;
        machine.setIdle(c.nanoseconds);
        EXPECT_EQ(LiveMachineActivity(machine.root()).read().idleSeconds, c.seconds);
    }
}

TEST(LiveMachineActivity, AnIdleTimeNoIntegerHoldsIsAbsent)
{
    Machine machine;
    // A fixture plist from the Hostile set takes the place of the idle time that Machine wrote.
    test::writeFile(machine.file("ioreg/IOHIDSystem.plist"), test::readFile(test::fixturePath("Hostile/hid-idle-real.plist")));
    const MachineActivity activity = LiveMachineActivity(machine.root()).read();
    EXPECT_EQ(activity.idleSeconds, std::nullopt);
    EXPECT_TRUE(activity.memory.has_value()); // the rest is still read
}

TEST(LiveMachineActivity, ReadsTheSimulatedMac)
{
    // The simulated Mac comes from the source tree rather than a temporary folder, so these
    // figures follow its files.
    const MachineActivity activity = LiveMachineActivity(SystemRoot(test::sourcePath("Platform/SimulatedMac"))).read();
    EXPECT_EQ(activity.appsOpen, 8);
    EXPECT_EQ(activity.dockApps, (QStringList {"/System/Library/CoreServices/Finder.app", "/Applications/Safari.app",
                                               "/System/Applications/Mail.app",
                                               "/System/Applications/Utilities/Terminal.app",
                                               "/System/Applications/Music.app", "/Applications/Slack.app",
                                               "/Applications/Xcode.app", "/Applications/Tunewell.app"}));
    EXPECT_EQ(activity.frontPath, QString("/Applications/Safari.app/Contents/MacOS/Safari"));
    EXPECT_EQ(activity.idleSeconds, 3);
    ASSERT_TRUE(activity.memory.has_value());
    EXPECT_EQ(activity.memory->total, 18ull << 30);
}

// Absent optionals are left out while dockApps is always written; the nlohmann keys come out
// sorted, and decoding gives back an equal value.
TEST(MachineActivity, JSONWritesDockAppsAlwaysAndLeavesAbsentValuesOut)
{
    MachineActivity activity;
    activity.appsOpen = 2;
    activity.dockApps = {"/Applications/Safari.app"};
    activity.frontPath = QString("/Applications/Safari.app/Contents/MacOS/Safari");
    activity.storage = SystemStats::Storage {500, 200};
    const nlohmann::json json = activity;
    EXPECT_EQ(json.dump(), R"({"appsOpen":2,"dockApps":["/Applications/Safari.app"],"frontPath":"/Applications/Safari.app/Contents/MacOS/Safari","storage":{"available":200,"total":500}})");
    EXPECT_EQ(json.get<MachineActivity>(), activity);
    EXPECT_EQ(nlohmann::json(NoMachineActivity().read()).dump(), R"({"dockApps":[]})");
    // An object without dockApps cannot be decoded and throws DecodingError.
    EXPECT_THROW(nlohmann::json::parse("{}").get<MachineActivity>(), DecodingError);
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
