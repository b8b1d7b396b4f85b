/*
 * Checks that the simulated Mac's recorded files agree with its process table. Every pid named in
 * app listings, GPU client entries, power assertions, the power log and launchd listings must be
 * the process the table holds under that pid, with the name or path the file gives. table() builds
 * the ProcessTable once from the simulated root in the source tree. nameOf and pathOf turn its
 * buffer-filling lookups into optionals, with none for a pid the table does not hold.
 */
#include "Platform/ProcessTable/ProcessTable.h"
#include "Platform/PropertyList/PropertyList.h"

#include "TestSupport/TestSupport.h"

#include <QDir>
#include <QRegularExpression>
#include <QVariantList>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

// The simulated Mac's recorded tool outputs and registry dumps name processes
// by pid; each must be the process its process table holds under that pid.

namespace {

// The relative part is appended after the trailing slash, so it must not start with one. For
// example, simulatedMac("proc") ends in ".../Platform/SimulatedMac/proc".
QString simulatedMac(const QString& relative = {})
{
    return test::sourcePath("Platform/SimulatedMac/") + relative;
}

const ProcessTable& table()
{
    // A function-local static, built on the first call and shared by every test in this file.
    static const ProcessTable processes {SystemRoot(simulatedMac())};
    return processes;
}

std::optional<QString> nameOf(pid_t pid)
{
    std::array<char, 64> buffer {};
    // A result below 1 is taken as no such process. The zero-filled buffer supplies a terminating
    // NUL for fromUtf8 after any shorter name.
    if (table().name(pid, buffer.data(), buffer.size()) < 1)
        return std::nullopt;
    return QString::fromUtf8(buffer.data());
}

std::optional<QString> pathOf(pid_t pid)
{
    // Room for a full path; a result below 1 again means none.
    std::array<char, 4096> buffer {};
    if (table().pidPath(pid, buffer.data(), buffer.size()) < 1)
        return std::nullopt;
    return QString::fromUtf8(buffer.data());
}

QString text(const QString& relative)
{
    return QString::fromUtf8(test::readFile(simulatedMac(relative)));
}

} // namespace

TEST(SimulatedMac, LaunchServicesAppsAreTheTablesProcesses)
{
    // Captures the quoted executable path and the pid from the line below it. The pid must be
    // followed by a space, so "pid = 412 " matches but a pid at the end of a line does not.
    static const QRegularExpression entry(
        QStringLiteral(R"re(executable path="([^"]+)"\n\s+pid = (\d+) )re"));
    int apps = 0;
    for (const char* file : {"usr/share/simulated/lsappinfo/list.txt", "usr/share/simulated/lsappinfo/info.txt"}) {
        auto matches = entry.globalMatch(text(file));
        while (matches.hasNext()) {
            const auto match = matches.next();
            // The pattern allows only digits here, so toInt cannot silently give 0 for text.
            const pid_t pid = match.captured(2).toInt();
            SCOPED_TRACE(match.captured(1).toStdString());
            EXPECT_EQ(pathOf(pid), match.captured(1));
            ++apps;
        }
    }
    EXPECT_EQ(apps, 13); // twelve listed apps and the one in front again
}

TEST(SimulatedMac, GPUClientsAreTheTablesProcesses)
{
    const auto accelerators = PropertyList::readFile(simulatedMac("ioreg/IOAccelerator.plist"));
    ASSERT_TRUE(accelerators);
    // Takes the whole creator string, as in "pid 412, WindowServer", and gives pid 412 and the
    // name WindowServer.
    static const QRegularExpression creator(QStringLiteral(R"(^pid (\d+), (.+)$)"));
    int clients = 0;
    // The dump's top level is a list of accelerators, and the children of each are its user
    // clients.
    for (const QVariant& accelerator : accelerators->toList()) {
        for (const QVariant& client : accelerator.toMap().value("IORegistryEntryChildren").toList()) {
            const QString text = client.toMap().value("IOUserClientCreator").toString();
            SCOPED_TRACE(text.toStdString());
            const auto match = creator.match(text);
            ASSERT_TRUE(match.hasMatch());
            EXPECT_EQ(nameOf(match.captured(1).toInt()), match.captured(2));
            ++clients;
        }
    }
    // Fails if the dump held no clients at all, so an empty or reshaped file cannot pass silently.
    EXPECT_GT(clients, 0);
}

TEST(SimulatedMac, AssertionHoldersAreTheTablesProcesses)
{
    const auto assertions = PropertyList::readFile(simulatedMac("pmset/assertions.plist"));
    ASSERT_TRUE(assertions);
    // Keys are pids written as text, each mapping to the list of assertions that process holds.
    const QVariantMap byProcess = assertions->toMap();
    ASSERT_FALSE(byProcess.isEmpty());
    for (auto held = byProcess.begin(); held != byProcess.end(); ++held) {
        for (const QVariant& assertion : held.value().toList()) {
            const QVariantMap fields = assertion.toMap();
            SCOPED_TRACE(fields.value("AssertName").toString().toStdString());
            EXPECT_EQ(nameOf(held.key().toInt()), fields.value("Process Name").toString());
            // A pid an assertion is held for only has to be some process in the table; no name is
            // checked for it.
            if (fields.contains("AssertionOnBehalfOfPID")) {
                EXPECT_TRUE(nameOf(fields.value("AssertionOnBehalfOfPID").toInt()));
            }
        }
    }
}

TEST(SimulatedMac, PowerLogNamesEveryRunningProcessByItsTablePid)
{
    // Processes that ended since (Monday's backup, a meeting app) are in the log
    // only; every other one has its table pid.
    std::map<QString, pid_t> pids;
    // Builds a map from name to pid out of the numbered folders under proc/. Folders that are not
    // numbers, and pids the table does not know, are left out. A name held by two pids keeps only
    // one of them.
    for (const QString& entry : QDir(simulatedMac("proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const pid_t pid = entry.toInt(&number);
        // nameOf runs even for a folder that is not a number, looking up pid 0; only the joint
        // condition decides whether the entry is kept.
        if (const auto name = nameOf(pid); number && name)
            pids[*name] = pid;
    }
    // Matches log holders written as "PID 123(name)", with the name being everything up to the
    // closing parenthesis.
    static const QRegularExpression holder(QStringLiteral(R"(PID (\d+)\(([^)]+)\))"));
    auto matches = holder.globalMatch(text("usr/share/simulated/pmset-g-log.txt"));
    int running = 0;
    while (matches.hasNext()) {
        const auto match = matches.next();
        const auto found = pids.find(match.captured(2));
        SCOPED_TRACE(match.captured(0).toStdString());
        // A name the table does not know must be an ended process, so its logged pid must not
        // belong to any process now either.
        if (found == pids.end()) {
            EXPECT_FALSE(nameOf(match.captured(1).toInt()));
            continue;
        }
        EXPECT_EQ(found->second, match.captured(1).toInt());
        ++running;
    }
    EXPECT_GT(running, 0);
}

TEST(SimulatedMac, LaunchdServicesRunAsTheTablesProcesses)
{
    // Maps each launchd label to the process name its pid must have in the table. The final count
    // check requires every label here to be found running once across the two listings.
    const std::map<QString, QString> processOfLabel {
        {"com.apple.xpc.launchd.domain.system", "launchd"},
        {"com.apple.powerd", "powerd"},
        {"com.apple.logd", "logd"},
        {"com.apple.WindowServer", "WindowServer"},
        {"com.printbridge.helper", "com.printbridge.helper"},
        {"com.apple.SystemUIServer.agent", "SystemUIServer"},
        {"com.apple.notificationcenterui.agent", "NotificationCenter"},
        {"com.printbridge.agent", "printbridge-agent"},
        {"com.cloudnest.sync", "CloudnestSync"},
        {"com.clipdeck.helper", "ClipdeckHelper"},
        {"com.apple.Safari.History", "com.apple.Safari.History"},
        {"com.apple.Finder", "Finder"},
        {"com.apple.Dock.agent", "Dock"},
        {"app.quillmere.Quillmere.tracker", "QuillmereAgent"},
    };
    // MultilineOption makes ^ and $ match at each line. A row is two tabs, optional spaces, the
    // pid, one column that is not checked, then the label.
    static const QRegularExpression service(QStringLiteral(R"(^\t\t\s*(\d+)\s+\S+\s+(\S+)$)"),
                                            QRegularExpression::MultilineOption);
    static const QRegularExpression creator(QStringLiteral(R"(creator = (\w+)\[(\d+)\])"));
    std::size_t running = 0;
    for (const char* file : {"usr/share/simulated/launchctl-print-gui.txt",
                             "usr/share/simulated/launchctl-print-system.txt"}) {
        const QString listing = text(file);
        auto matches = service.globalMatch(listing);
        while (matches.hasNext()) {
            const auto match = matches.next();
            const pid_t pid = match.captured(1).toInt();
            // Rows with pid 0 are skipped and not counted.
            if (pid == 0)
                continue;
            SCOPED_TRACE(match.captured(2).toStdString());
            const auto expected = processOfLabel.find(match.captured(2));
            // Any running label missing from the map stops the test, so the map must cover every
            // running row.
            ASSERT_NE(expected, processOfLabel.end());
            EXPECT_EQ(nameOf(pid), expected->second);
            ++running;
        }
        // Only the first creator line of each listing is checked, as in "creator = launchd[1]"
        // giving name launchd and pid 1.
        const auto owner = creator.match(listing);
        ASSERT_TRUE(owner.hasMatch());
        EXPECT_EQ(nameOf(owner.captured(2).toInt()), owner.captured(1));
    }
    EXPECT_EQ(running, processOfLabel.size());
}

TEST(SimulatedMac, ServicesAnswerToTheAppsTheyWorkFor)
{
    const struct {
        pid_t service;
        pid_t app;
    } services[] = {{1203, 1187}, {1519, 1502}, {1520, 1402}, {2214, 2210}};
    for (const auto& pair : services) {
        SCOPED_TRACE(pair.service);
        EXPECT_EQ(table().responsiblePid(pair.service), pair.app);
        EXPECT_TRUE(nameOf(pair.app));
    }
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
