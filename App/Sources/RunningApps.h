#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillmere {

// The user's own running processes of an app bundle (a program in the
// bundle's "Contents/MacOS"), found in the live machine's process table, and a
// polite way to quit them. This program and the apps in `never` are not offered.
class RunningApps {
public:
    static constexpr int quitRounds = 20;
    static constexpr int quitPollMilliseconds = 250;

    // ownBundleIdentifier: this program's bundle identifier (empty when none);
    // ownPid: this program's process, never listed.
    RunningApps(QString ownBundleIdentifier, pid_t ownPid);
    // This program's.
    static RunningApps current();

    // Bundle identifiers never offered for quitting: ours and the file manager's.
    QSet<QString> never() const;

    // Processes of the bundle at path; none unless the path ends with ".app".
    std::vector<pid_t> running(const std::optional<QString>& path) const;
    // The same, unless the bundle is one that is never quit or is background-only
    // ("LSBackgroundOnly").
    std::vector<pid_t> find(const std::optional<QString>& path) const;
    // Asks each found process to end (SIGTERM) and polls every 250 ms, 20
    // times at most, without blocking; done(true) once all have ended, false
    // when none was found (at once) or some still run. done runs on context's thread.
    void quit(const std::optional<QString>& path, QObject* context, std::function<void(bool)> done) const;

private:
    struct Found {
        pid_t pid;
        QString executable;
    };
    struct QuitPoll {
        std::vector<Found> targets;
        int round = 0;
        std::function<void(bool)> done;
    };
    static void pollQuit(std::shared_ptr<QuitPoll> poll, QPointer<QObject> context);

    std::vector<Found> processes(const QString& bundle) const;
    static std::optional<QString> standardBundle(const std::optional<QString>& path);

    QString m_ownIdentifier;
    pid_t m_ownPid;
};

} // namespace quillmere
