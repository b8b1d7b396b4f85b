/*
 * Tests how process paths become app names and icon paths, and how process samples and memory
 * figures are summed per app and ordered. It also checks how an AppGrouper reuses names across
 * repeated sweeps, and how Recorder::machineState turns raw machine activity into percentages and
 * levels. The path rules are checked first, one path at a time. The grouping checks rely on them,
 * because every sum is keyed by the name a path resolves to.
 */
#include "QuillmereRecording/AppGrouper.h"
#include "QuillmereRecording/AppGrouping.h"
#include "QuillmereRecording/Recorder.h"

#include <gtest/gtest.h>

using namespace quillmere;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// The icon path that every simulator marker resolves to, whichever of the three markers matched.
const QString simulator = QStringLiteral("/Applications/Xcode.app/Contents/Developer/Applications/Simulator.app");

} // namespace

TEST(AppGrouping, NamesAProcessByItsOutermostApp)
{
    struct Case {
        const char* path;
        QString name;
        QString icon;
    };
    // Rules these rows trace: the outermost path component ending in ".app" names the app, and the
    // path cut there is the icon. With no bundle, the last component is the name and the whole
    // path is the icon. A bare name stands for itself, and one command name maps to an alias name.
    const Case cases[] = {
        {"/Applications/Safari.app/Contents/MacOS/Safari", "Safari", "/Applications/Safari.app"},
        {"/Applications/Mail.app", "Mail", "/Applications/Mail.app"},
        // A helper app inside another app counts for the outer one.
        {"/Applications/Slack.app/Contents/Frameworks/Slack Helper (Renderer).app/Contents/MacOS/Slack Helper (Renderer)",
         "Slack", "/Applications/Slack.app"},
        // ".app" followed by a letter is no bundle; the next one may be.
        {"/Library/Extensions/Thing.appex/Contents/MacOS/Thing", "Thing",
         "/Library/Extensions/Thing.appex/Contents/MacOS/Thing"},
        {"/Volumes/Tools.apps/Runner.app/Contents/MacOS/runner", "Runner", "/Volumes/Tools.apps/Runner.app"},
        {"/usr/libexec/trustd", "trustd", "/usr/libexec/trustd"},
        {"kernel_task", "kernel_task", "kernel_task"},
        {"/Users/amal/.local/bin/claude", "Claude Code", "/Users/amal/.local/bin/claude"},
        // Every marker of the simulator, the alias left alone there.
        {"/Applications/Xcode.app/Contents/Developer/Applications/Simulator.app/Contents/MacOS/Simulator",
         "iOS Simulator", simulator},
        {"/Library/Developer/CoreSimulator/Volumes/iOS_22A3351/usr/bin/claude", "iOS Simulator", simulator},
        {"/Library/Developer/Runtimes/iOS.simruntime/Contents/Resources/RuntimeRoot/usr/libexec/backboardd",
         "iOS Simulator", simulator},
        // The markers are matched as written.
        {"/Users/amal/coresimulator/x.app/Contents/MacOS/x", "x", "/Users/amal/coresimulator/x.app"},
    };
    for (const Case& c : cases) {
        // Puts the path into any failure message, since one test body checks every row.
        SCOPED_TRACE(c.path);
        EXPECT_EQ(AppGrouping::appName(c.path), c.name);
        EXPECT_EQ(AppGrouping::iconPath(c.path), c.icon);
    }
    // Exactly one alias is defined, so adding an alias needs a row above and a new count here.
    EXPECT_EQ(AppGrouping::aliases().size(), 1u);
}

TEST(AppGrouping, SumsEachAppsProcessesRoundedAndOrdersByEnergyThenName)
{
    // Each row is a pid, a path and three figures; the apps are ordered by the second figure.
    const std::vector<ProcessSample> samples {
        {1, "/Applications/Notes.app/Contents/MacOS/Notes", 1, 5, 0},
        {2, "/Applications/Safari.app/Contents/MacOS/Safari", 10.04, 30, 2.5},
        {3, "/Applications/Mail.app/Contents/MacOS/Mail", 0.5, 5, 0},
        {4, "/Applications/Safari.app/Contents/XPCServices/Web.xpc/Contents/MacOS/Web", 10.04, 12.25, 0.01},
        {5, "/usr/libexec/trustd", 0.1, 0.25, 0},
    };
    const AppGrouping::Grouped grouped = AppGrouping::group(samples);
    // Sums are rounded to one decimal: 10.04 + 10.04 = 20.08 gives 20.1, 30 + 12.25 = 42.25 gives
    // 42.3, 2.5 + 0.01 gives 2.5, and 0.25 gives 0.3. Mail and Notes tie at 5, so name order puts
    // Mail first even though Notes has the larger first figure.
    const std::vector<AppUsage> expected {
        {"Safari", 20.1, 42.3, 2.5},
        {"Mail", 0.5, 5, 0},
        {"Notes", 1, 5, 0},
        {"trustd", 0.1, 0.3, 0},
    };
    EXPECT_EQ(grouped.apps, expected);
    // A std::map, so the icons compare sorted by app name, whatever the order of the apps.
    const std::map<QString, QString> icons {
        {"Mail", "/Applications/Mail.app"},
        {"Notes", "/Applications/Notes.app"},
        {"Safari", "/Applications/Safari.app"},
        {"trustd", "/usr/libexec/trustd"},
    };
    EXPECT_EQ(grouped.iconPaths, icons);

    // No samples yield no apps and no icons rather than an error.
    const AppGrouping::Grouped none = AppGrouping::group({});
    EXPECT_TRUE(none.apps.empty());
    EXPECT_TRUE(none.iconPaths.empty());
}

TEST(AppGrouping, TheFirstProcessOfAnAppDecidesItsIcon)
{
    // Both paths resolve to the same alias name, so they merge into one app whose icon comes from
    // the first sample's path.
    const auto grouped = AppGrouping::group({{1, "/opt/a/claude", 1, 1, 0}, {2, "/usr/local/bin/claude", 1, 1, 0}});
    ASSERT_EQ(grouped.apps.size(), 1u);
    EXPECT_EQ(grouped.apps[0].app, "Claude Code");
    EXPECT_EQ(grouped.iconPaths.at("Claude Code"), "/opt/a/claude");
}

TEST(AppGrouping, AGrouperKeepsNamesOnlyWhileThePidRunsTheSamePath)
{
    const QString safari = QStringLiteral("/Applications/Safari.app/Contents/MacOS/Safari");
    const QString mail = QStringLiteral("/Applications/Mail.app/Contents/MacOS/Mail");
    const QString notes = QStringLiteral("/Applications/Notes.app/Contents/MacOS/Notes");
    // One call on the shared grouper; namings is the grouper's running count of processes it had
    // to name, and is checked only where the earlier sweeps fix its value.
    struct Sweep {
        const char* name;
        std::vector<ProcessSample> samples;
        std::vector<QString> apps; // by energy
        std::optional<std::size_t> namings; // processes named so far, where it matters
    };
    // Namings trace: three new pids give 3, and the same paths again add none. Pid 2 with a new
    // path plus new pid 4 give 5. Pid 1 with a new path plus pid 3 back with a new path give 7,
    // while pids 2 and 4 keep their paths. The sweep after the empty one expects pid 1 to be named
    // anew.
    const Sweep sweeps[] = {
        {"first", {{1, safari, 1, 9, 0}, {2, "/usr/bin/python3", 1, 5, 0}, {3, notes, 1, 1, 0}},
         {"Safari", "python3", "Notes"}, 3},
        {"unchanged", {{1, safari, 2, 9, 0}, {2, "/usr/bin/python3", 1, 5, 0}, {3, notes, 1, 1, 0}},
         {"Safari", "python3", "Notes"}, 3},
        {"pid 2 reused by another program, Notes under a new pid, pid 3 gone",
         {{1, safari, 1, 9, 0}, {2, mail, 1, 5, 0}, {4, notes, 1, 1, 0}}, {"Safari", "Mail", "Notes"}, 5},
        {"pid 1 now runs a renamed app, pid 3 back as another program",
         {{1, "/Applications/Safari Preview.app/Contents/MacOS/Safari", 1, 9, 0}, {2, mail, 1, 5, 0},
          {3, "/Users/amal/.local/bin/claude", 1, 2, 0}, {4, notes, 1, 1, 0}},
         {"Safari Preview", "Mail", "Claude Code", "Notes"}, 7},
        {"one pid listed twice with two paths", {{5, mail, 1, 5, 0}, {5, notes, 1, 1, 0}, {5, mail, 1, 5, 0}},
         {"Mail", "Notes"}, std::nullopt},
        {"everything quit", {}, {}, std::nullopt},
        {"pid 1 back with its old path, named anew", {{1, safari, 1, 9, 0}}, {"Safari"}, std::nullopt},
    };
    AppGrouper grouper;
    for (const Sweep& sweep : sweeps) {
        SCOPED_TRACE(sweep.name);
        const AppGrouping::Grouped grouped = grouper.group(sweep.samples);
        // A brand-new grouper gives the reference result, so reusing names must never change the
        // output.
        const AppGrouping::Grouped fresh = AppGrouper().group(sweep.samples);
        EXPECT_EQ(grouped.apps, fresh.apps);
        EXPECT_EQ(grouped.iconPaths, fresh.iconPaths);
        std::vector<QString> apps;
        for (const AppUsage& app : grouped.apps)
            apps.push_back(app.app);
        EXPECT_EQ(apps, sweep.apps);
        if (sweep.namings) {
            EXPECT_EQ(grouper.namings(), *sweep.namings);
        }
    }
    // Repeating pid 1 with the path it already has must be served from the grouper's kept names,
    // so the count stays put.
    const std::size_t before = grouper.namings();
    grouper.group({{1, safari, 1, 9, 0}});
    EXPECT_EQ(grouper.namings(), before);
    // An app name with a space keeps the space in both the name and the icon path.
    EXPECT_EQ(AppGrouper().group({{1, "/Applications/Safari Preview.app/Contents/MacOS/Safari", 1, 9, 0}})
                  .iconPaths.at("Safari Preview"),
              "/Applications/Safari Preview.app");
}

TEST(AppGrouping, MemoryPerAppMostFirstUpToTheLimit)
{
    const std::vector<ProcessMemory::Process> processes {
        {"/Applications/Notes.app/Contents/MacOS/Notes", 300},
        {"/Applications/Safari.app/Contents/MacOS/Safari", 500},
        {"/Applications/Mail.app/Contents/MacOS/Mail", 300},
        {"/Applications/Safari.app/Contents/XPCServices/Web.xpc/Contents/MacOS/Web", 400},
        {"/usr/libexec/trustd", 10},
    };
    using Apps = std::vector<std::pair<QString, std::uint64_t>>;
    // A limit of 0 gives an empty list. A limit of 3 gives the two paths of one app summed (500 +
    // 400 = 900), then the tie at 300 ordered by name. A limit of 10 is capped by the four apps
    // there are.
    EXPECT_EQ(AppGrouping::memory(processes, 0), Apps {});
    EXPECT_EQ(AppGrouping::memory(processes, 3), (Apps {{"Safari", 900}, {"Mail", 300}, {"Notes", 300}}));
    EXPECT_EQ(AppGrouping::memory(processes, 10).size(), 4u);
}

TEST(AppGrouping, MachineStateFromTheMachinesActivity)
{
    // The memory fields are in bytes.
    constexpr std::uint64_t gib = 1024ull * 1024 * 1024;
    struct Case {
        std::optional<QString> pressure;
        std::optional<std::int64_t> level;
    };
    // The listed pressure words map to the levels in these rows (normal 1, warning 2, critical 4),
    // and no word leaves the level empty.
    const Case cases[] = {
        {"normal", 1}, {"warning", 2}, {"critical", 4}, {"urgent", 1}, {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pressure.value_or("none").toStdString());
        MachineActivity activity;
        activity.memory = SystemStats::Memory {.total = 16 * gib, .used = 12 * gib, .compressed = 4 * gib,
                                               .swapUsed = 3 * gib, .pressure = c.pressure};
        activity.appsOpen = 7;
        activity.frontPath = "/Applications/Safari.app/Contents/MacOS/Safari";
        activity.idleSeconds = 42;
        const MachineState state = Recorder::machineState(activity);
        // 12 of 16 GiB used is 75.0 and 4 of 16 compressed is 25.0, both as percent of the total;
        // 3 GiB of swap is 3072 MiB; the front path resolves to its app name.
        EXPECT_EQ(state, (MachineState {.memoryPressure = c.level, .memoryUsed = 75.0, .memoryCompressed = 25.0,
                                        .swapMB = 3072, .appsOpen = 7, .frontApp = "Safari", .idleSeconds = 42}));
    }

    MachineActivity unknownTotal;
    // A total of 0 leaves both percentages empty, and swap is floored to whole MiB: 5 MiB + 1 byte
    // gives 5.
    unknownTotal.memory = SystemStats::Memory {.total = 0, .used = 0, .swapUsed = 5 * 1024 * 1024 + 1,
                                                 .pressure = std::nullopt};
    EXPECT_EQ(Recorder::machineState(unknownTotal), (MachineState {.swapMB = 5}));
    // Default activity maps to a default state.
    EXPECT_EQ(Recorder::machineState(MachineActivity {}), MachineState {});
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
