/*
 * Starts the agent under faults in its shared container and checks that it refuses, retries or
 * recovers as each case needs. The AgentFaults fixture copies the built agent and the build's
 * Info.plist into a temporary Quillmere.app and creates the container. It offers start, publishes,
 * stop and damagedFiles. publishes polls the widget snapshot's modification time while the process
 * runs. Each test arranges its fault before or during a run, then reads the log, the container's
 * files or the database directly. The cases are a second agent on one container, leftover
 * temporary files, a damaged history, a locked one, a long-held write lock, and a read-only mount.
 */
#include "AgentRun.h"

#include "Platform/Notify/DBusNotificationCenter.h"
#include "QuillmereCore/AlertOutbox.h"
#include "QuillmereCore/SharedContainer.h"
#include "QuillmereCore/Signal.h"
#include "QuillmereStorage/BatteryStore.h"
#include "QuillmereStorage/Database.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <chrono>

using namespace quillmere;
using namespace std::chrono_literals;

namespace {
namespace QUILLMERE_UNIT_ID {

namespace {

// The agent in a bundle of its own without the application, so that no
// application started to deliver takes the alerts out of the outbox.
class AgentFaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString built = QFileInfo(QStringLiteral(QUILLMERE_AGENT)).absolutePath() + QStringLiteral("/../Info.plist");
        const QString contents = bundle.filePath(QStringLiteral("Quillmere.app/Contents"));
        ASSERT_TRUE(QDir().mkpath(contents + QStringLiteral("/MacOS")));
        ASSERT_TRUE(QFile::copy(built, contents + QStringLiteral("/Info.plist")));
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLMERE_AGENT), agentProgram()));
        // The container exists before any start, so a test can place files in it first.
        ASSERT_TRUE(QDir().mkpath(agent.container()));
    }

    QString agentProgram() const { return bundle.filePath(QStringLiteral("Quillmere.app/Contents/MacOS/QuillmereAgent")); }

    void start(QProcess& process) const
    {
        process.setProcessEnvironment(agent.environment(test::simulatedMac));
        process.start(agentProgram(), {});
        ASSERT_TRUE(process.waitForStarted());
    }

    // Until the agent published a snapshot newer than after (seconds since 1970).
    bool publishes(QProcess& process, double after = 0) const
    {
        return test::waitUntil(
            [&] {
                // A process that has ended never counts, so an agent that died after writing fails
                // after the minute instead of passing on an older file. The limit is in
                // milliseconds: after = 12.5 becomes 12500.
                const QFileInfo snapshot(container.widgetSnapshot());
                return process.state() == QProcess::Running && snapshot.exists()
                    && snapshot.lastModified().toMSecsSinceEpoch() > qint64(after * 1000);
            },
            60s);
    }

    static void stop(QProcess& process)
    {
        process.kill();
        process.waitForFinished();
    }

    QStringList damagedFiles() const
    {
        // Files the agent set aside carry -damaged- in their names.
        return QDir(agent.container()).entryList({QStringLiteral("*-damaged-*")}, QDir::Files);
    }

    test::AgentRun agent;
    SharedContainer container {agent.container()};
    QTemporaryDir bundle;
};

std::int64_t readingCount(const QString& path)
{
    // Opened directly on the path. A damaged or half-replaced file may throw DatabaseError, which
    // the caller catches. An empty result counts as 0.
    Database database(path);
    return database.queryFirst("SELECT count(*) FROM readings", {}, [](const Row& row) { return row.integer(0); })
        .value_or(0);
}

} // namespace

TEST_F(AgentFaults, ASecondAgentOnTheContainerLeavesTheFirstRecording)
{
    QProcess first;
    start(first);
    ASSERT_TRUE(publishes(first)) << first.readAllStandardError().toStdString();

    // Run to its end while the first keeps going. It must exit with 3 and name the container and
    // the first one's process.
    const test::Finished second = agent.run({}, test::simulatedMac, agentProgram());
    EXPECT_EQ(second.status, 3);
    EXPECT_TRUE(second.err.contains("Another agent already records into " + agent.container().toUtf8() + " (process "))
        << second.err.toStdString();

    // The first one goes on: a "refresh" still leads to a newly published snapshot.
    const double before = double(QDateTime::currentMSecsSinceEpoch()) / 1000;
    test::processEventsFor(1100ms);
    DBusNotificationCenter center(SystemRoot(test::simulatedMac));
    // Posted on the simulated Mac's session bus, as the application would post it.
    post(Signal::refresh, center);
    EXPECT_TRUE(publishes(first, before)) << first.readAllStandardError().toStdString();
    stop(first);
}

TEST_F(AgentFaults, RemovesLeftoversOfInterruptedWritesAtStart)
{
    // Names shaped as leftovers of interrupted writes: a file name and a six-character suffix.
    const QString old = agent.container() + QStringLiteral("/widget-snapshot.json.aB3xY9");
    const QString young = agent.container() + QStringLiteral("/settings.json.Qw12Er");
    const QString notOurs = agent.container() + QStringLiteral("/notes.txt.aB3xY9");
    for (const QString& path : {old, young, notOurs})
        test::writeFile(path, "{");
    // old and notOurs are made ten minutes old, while young keeps the present time.
    for (const QString& path : {old, notOurs}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-600), QFileDevice::FileModificationTime));
    }

    QProcess process;
    start(process);
    const bool published = publishes(process);
    stop(process);
    ASSERT_TRUE(published);
    // Only the ten-minute-old leftover of a known file is removed.
    EXPECT_FALSE(QFileInfo::exists(old));
    // A write that may still be in flight in the application, and a file of nobody's write.
    EXPECT_TRUE(QFileInfo::exists(young));
    EXPECT_TRUE(QFileInfo::exists(notOurs));
}

TEST_F(AgentFaults, ADamagedHistoryIsKeptAsideAndANewOneBegins)
{
    {
        QProcess process;
        start(process);
        const bool published = publishes(process);
        stop(process);
        ASSERT_TRUE(published);
    }
    // The history the first run created, with its readings table.
    const QString path = container.database();
    // Everything into the file, the log kept beside it, then the readings
    // table's root page overwritten.
    std::int64_t root = 0;
    std::int64_t pageSize = 0;
    {
        sqlite3* handle = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &handle), SQLITE_OK);
        // Persisting the WAL keeps the -wal file after close, so the agent later has a database
        // and a log to set aside.
        int persist = 1;
        sqlite3_file_control(handle, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
        sqlite3_stmt* statement = nullptr;
        // Reads the readings table's root page number and the page size in one query.
        sqlite3_prepare_v2(handle, "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_master WHERE name = 'readings'",
                           -1, &statement, nullptr);
        ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
        root = sqlite3_column_int64(statement, 0);
        pageSize = sqlite3_column_int64(statement, 1);
        sqlite3_finalize(statement);
        ASSERT_EQ(sqlite3_exec(handle, "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(handle);
    }
    // Page 1 holds the schema, so the readings table must start on a later page.
    ASSERT_GT(root, 1);
    ASSERT_TRUE(QFileInfo::exists(path + QStringLiteral("-wal")));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        // Pages count from 1, so root 3 with 4096-byte pages starts at byte 8192. The whole page
        // is filled with 0xff bytes.
        ASSERT_TRUE(file.seek((root - 1) * pageSize));
        ASSERT_EQ(file.write(QByteArray(int(pageSize), '\xff')), pageSize);
    }

    QProcess process;
    start(process);
    // At least two files set aside: the database and its log.
    const bool setAside = test::waitUntil([&] { return damagedFiles().size() >= 2; }, 60s);
    // Then a new history holding a reading. A read that races the agent's swap may throw, which
    // counts as not yet.
    const bool recording = setAside && test::waitUntil([&] {
        try {
            return QFileInfo::exists(path) && readingCount(path) > 0;
        } catch (const DatabaseError&) {
            return false;
        }
    }, 60s);
    stop(process);
    const QByteArray log = process.readAllStandardError();
    ASSERT_TRUE(setAside) << log.toStdString();
    EXPECT_TRUE(recording) << log.toStdString();

    const QStringList kept = damagedFiles();
    // The set-aside database is the name ending in .sqlite, and its log must sit beside it under
    // the same name plus -wal.
    const auto file = std::find_if(kept.begin(), kept.end(), [](const QString& name) { return name.endsWith(QLatin1String(".sqlite")); });
    ASSERT_NE(file, kept.end()) << kept.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(kept.contains(*file + QStringLiteral("-wal")));
    // One alert of the damage, whatever else the new history's first steps raised.
    std::vector<Alert> alerts = AlertOutbox(container).take();
    std::erase_if(alerts, [](const Alert& alert) { return alert.title != QStringLiteral("Battery history was damaged"); });
    ASSERT_EQ(alerts.size(), 1u);
    // The alert names the full path of the kept file.
    EXPECT_TRUE(alerts[0].body.contains(agent.container() + QLatin1Char('/') + *file)) << alerts[0].body.toStdString();
}

TEST_F(AgentFaults, ALockedHistoryIsTriedAgainNotReplaced)
{
    // A table of its own with one row, to show afterwards that this same file was kept rather than
    // replaced.
    BatteryStore::open(container.database())->database().execute("CREATE TABLE kept (x); INSERT INTO kept VALUES (1)");
    auto holder = std::make_unique<Database>(container.database());
    // Exclusive locking mode with an open exclusive transaction keeps the agent from opening the
    // database until the commit.
    holder->execute("PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; INSERT INTO kept VALUES (2)");

    QProcess process;
    start(process);
    QByteArray log;
    const bool retried = test::waitUntil([&] {
        // Waits up to 100 ms for output, so the log is read as it arrives.
        process.waitForReadyRead(100);
        log += process.readAllStandardError();
        return log.contains("Cannot open the database yet: database is locked; trying again");
    }, 60s);
    // Committing and closing release the lock, so the agent's next try can open the database.
    holder->execute("COMMIT");
    holder.reset();
    const bool published = retried && publishes(process);
    stop(process);
    log += process.readAllStandardError();
    ASSERT_TRUE(retried) << log.toStdString();
    EXPECT_TRUE(published) << log.toStdString();
    EXPECT_TRUE(damagedFiles().isEmpty());
    Database database(container.database());
    // Both rows survive: the first and the one committed while the agent waited. Nothing was set
    // aside.
    EXPECT_EQ(database.queryFirst("SELECT count(*) FROM kept", {}, [](const Row& row) { return row.integer(0); }), 2);
}

// Another program holds the write lock longer than a connection's usual 5 s
// wait, as the application does while it migrates an older history: the step
// waits for it, and its reading is stored with the step's own time.
TEST_F(AgentFaults, AWriteHeldPastTheUsualWaitDelaysTheReadingWithoutLosingIt)
{
    QProcess process;
    start(process);
    QByteArray log;
    // Until the agent has finished its count of steps, failed or not.
    const auto stepsEnded = [&](qsizetype count) {
        return test::waitUntil([&] {
            process.waitForReadyRead(100);
            log += process.readAllStandardError();
            // Each step logs either a reading line or a failure, so the sum counts finished steps.
            return log.count("Reading at ") + log.count("Reading failed") >= count;
        }, 90s);
    };
    ASSERT_TRUE(stepsEnded(1)) << log.toStdString();

    Database holder(container.database());
    // Two minutes back: the next step's reading is due whatever it reads.
    holder.execute("UPDATE readings SET ts = ts - 120");
    // Takes the write lock at once, before the refresh makes the agent's step try to write.
    holder.execute("BEGIN IMMEDIATE");
    const auto secondsNow = [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000; };
    const double heldFrom = secondsNow();
    DBusNotificationCenter center(SystemRoot(test::simulatedMac));
    post(Signal::refresh, center);
    test::processEventsFor(7s);
    const double heldUntil = secondsNow();
    holder.execute("COMMIT");

    const bool ended = stepsEnded(2);
    stop(process);
    log += process.readAllStandardError();
    ASSERT_TRUE(ended) << log.toStdString();
    EXPECT_FALSE(log.contains("Reading failed")) << log.toStdString();
    // Exactly one reading's time lies within the held span. Both ends are truncated to whole
    // seconds.
    EXPECT_EQ(holder.queryFirst("SELECT count(*) FROM readings WHERE ts BETWEEN ? AND ?",
                                {std::int64_t(heldFrom), std::int64_t(heldUntil)},
                                [](const Row& row) { return row.integer(0); }),
              1);
}

TEST_F(AgentFaults, AReadOnlyContainerIsRefusedAtStart)
{
    // A read-only mount of the container, in a mount namespace of the agent's own.
    QProcess probe;
    // unshare -m running true tells whether this machine allows a new mount namespace; otherwise
    // the test is skipped.
    probe.start(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("true")});
    if (!probe.waitForFinished() || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        GTEST_SKIP() << "No mount namespace here";

    const QString folder = agent.container();
    // unshare is the program here. In a new namespace, sh bind-mounts the container over itself,
    // remounts it read-only, then execs the agent. $1 is the folder and $2 the agent, after the
    // "sh" that fills $0.
    const test::Finished refused = agent.run(
        {QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
         QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && exec \"$2\""),
         QStringLiteral("sh"), folder, agentProgram()},
        test::simulatedMac, QStringLiteral("unshare"));
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains("QuillmereAgent: The shared container cannot be written: " + folder.toUtf8()))
        << refused.err.toStdString();
    // Refused before opening its history: no database file appears.
    EXPECT_FALSE(QFileInfo::exists(container.database()));
}
} // namespace QUILLMERE_UNIT_ID
} // namespace
