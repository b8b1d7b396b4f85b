/*
 * Finds this user's processes whose executable sits directly in a bundle's Contents/MacOS folder
 * by walking the live process table. find adds filters for excluded identifiers and
 * background-only bundles. quit sends SIGTERM to what find allows, then polls without blocking. A
 * shared QuitPoll carries the targets, the round count and the completion callback across timer
 * shots, and each shot stops as soon as its context object is gone.
 */
#include "RunningApps.h"

#include "AppLog.h"
#include "BundleFlag.h"

#include "Platform/Bundle/Bundle.h"
#include "Platform/ProcessMemory/ProcessMemoryFacts.h"
#include "Platform/ProcessTable/ProcessTable.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace quillmere {
namespace {

// The executable behind pid now; empty when it has gone (or is a zombie).
QString executableOf(const ProcessTable& table, pid_t pid)
{
    std::array<char, 4096> buffer {};
    const int length = table.pidPath(pid, buffer.data(), static_cast<std::uint32_t>(buffer.size()));
    // A zero or negative length from pidPath means the process has gone, and the empty string
    // stands for that.
    return length > 0 ? QString::fromUtf8(buffer.data(), length) : QString();
}

} // namespace

RunningApps::RunningApps(QString ownBundleIdentifier, pid_t ownPid)
    : m_ownIdentifier(std::move(ownBundleIdentifier))
    , m_ownPid(ownPid)
{
}

RunningApps RunningApps::current()
{
    return RunningApps(Bundle::main().objectForInfoDictionaryKey(QStringLiteral("CFBundleIdentifier")).toString(),
                       ::getpid());
}

QSet<QString> RunningApps::never() const
{
    return {m_ownIdentifier, QStringLiteral("com.apple.finder")};
}

std::optional<QString> RunningApps::standardBundle(const std::optional<QString>& path)
{
    // A path containing a NUL character is turned away along with paths not ending in ".app".
    if (!path || !path->endsWith(QLatin1String(".app")) || path->contains(QChar(0)))
        return std::nullopt;
    // The process table names programs by their resolved paths.
    const QString resolved = QFileInfo(*path).canonicalFilePath();
    // canonicalFilePath is empty when the path does not exist, so a missing bundle still gets a
    // tidied path that can match the table.
    return resolved.isEmpty() ? QDir::cleanPath(*path) : resolved;
}

std::vector<RunningApps::Found> RunningApps::processes(const QString& bundle) const
{
    // Always the live machine: these pids are sent signals.
    const SystemRoot live(QStringLiteral("/"));
    const ProcessMemoryFacts facts(live);
    const ProcessTable table(live);
    const QString programs = bundle + QStringLiteral("/Contents/MacOS");
    const uid_t user = facts.realUserID();
    std::vector<Found> found;
    for (const pid_t pid : facts.listAllPids()) {
        // Skips the process given as its own, the current process and any process run by another
        // real user.
        if (pid == m_ownPid || pid == ::getpid() || facts.userID(pid) != user)
            continue;
        const QString executable = executableOf(table, pid);
        // The comparison is exact, so a program nested deeper than Contents/MacOS is not counted
        // as the bundle's.
        if (!executable.isEmpty() && QFileInfo(executable).path() == programs)
            found.push_back({pid, executable});
    }
    return found;
}

std::vector<pid_t> RunningApps::running(const std::optional<QString>& path) const
{
    std::vector<pid_t> pids;
    if (const auto bundle = standardBundle(path)) {
        for (const Found& process : processes(*bundle))
            pids.push_back(process.pid);
    }
    return pids;
}

std::vector<pid_t> RunningApps::find(const std::optional<QString>& path) const
{
    const auto bundle = standardBundle(path);
    if (!bundle)
        return {};
    const Bundle app(*bundle);
    const QString identifier = app.objectForInfoDictionaryKey(QStringLiteral("CFBundleIdentifier")).toString();
    // Looks the identifier up in the never set; an identifier missing from Info.plist comes out
    // empty and is checked like any other.
    if (never().contains(identifier))
        return {};
    // A background-only app has nothing the user could have asked to quit.
    if (isBundleFlagSet(app.objectForInfoDictionaryKey(QStringLiteral("LSBackgroundOnly"))))
        return {};
    return running(path);
}

void RunningApps::quit(const std::optional<QString>& path, QObject* context, std::function<void(bool)> done) const
{
    std::vector<Found> targets;
    const auto bundle = standardBundle(path);
    // find only decides whether quitting is allowed. The processes are collected again together
    // with their executables, which the poll compares against later.
    if (bundle && !find(path).empty())
        targets = processes(*bundle);
    if (targets.empty()) {
        done(false);
        return;
    }
    for (const Found& target : targets) {
        if (::kill(target.pid, SIGTERM) != 0)
            qCWarning(appLog(), "Could not ask process %d to quit: %s", int(target.pid), std::strerror(errno));
    }

    // The poll object is shared so that each timer shot sees the same round count and targets.
    pollQuit(std::make_shared<QuitPoll>(QuitPoll {std::move(targets), 0, std::move(done)}), context);
}

void RunningApps::pollQuit(std::shared_ptr<QuitPoll> poll, QPointer<QObject> context)
{
    // Once the context has been destroyed, polling stops and done is never called.
    if (!context)
        return;
    const ProcessTable table(SystemRoot(QStringLiteral("/")));
    bool allEnded = true;
    for (const Found& target : poll->targets)
        allEnded = allEnded && executableOf(table, target.pid) != target.executable;
    // The first check runs at once, and the twentieth ends the polling, so done(false) comes after
    // about 19 × 250 ms = 4.75 s if any target remains.
    if (allEnded || ++poll->round >= quitRounds) {
        poll->done(allEnded);
        return;
    }
    QTimer::singleShot(quitPollMilliseconds, context.data(), [poll, context] { pollQuit(poll, context); });
}

} // namespace quillmere
