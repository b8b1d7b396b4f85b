#pragma once

#include "QuillmereCore/AppcastRelease.h"
#include "TestSupport/TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quillmere::test {

inline const QString simulatedMac = test::sourcePath(QStringLiteral("Platform/SimulatedMac"));

struct Finished {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

// Runs an agent executable with a home and data folder of its own.
class AgentRun {
public:
    AgentRun() { EXPECT_TRUE(home.isValid()); }

    QProcessEnvironment environment(const QString& root) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("QUILLMERE_SYSTEM_ROOT"), root);
        // The agent's daily update check never reaches the real feed.
        environment.insert(UpdateFeed::addressVariable, QString());
        // Each reading's line, which the agent logs only when asked.
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("app.quillmere.Quillmere.agent.debug=true"));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C"));
        environment.remove(QStringLiteral("LANGUAGE"));
        environment.remove(QStringLiteral("LC_ALL"));
        environment.remove(QStringLiteral("LC_MESSAGES"));
        return environment;
    }

    Finished run(const QStringList& arguments, const QString& root = simulatedMac,
            const QString& program = QStringLiteral(QUILLMERE_AGENT)) const
    {
        QProcess process;
        process.setProcessEnvironment(environment(root));
        process.start(program, arguments);
        EXPECT_TRUE(process.waitForFinished(60'000));
        return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
    }

    QString container() const { return home.filePath(QStringLiteral("data/group.app.quillmere")); }

    QTemporaryDir home;
};

// Waits until a started agent says it has started, gathering what it logs
// meanwhile into log; false when it never does within a minute.
inline bool waitForAgentStart(QProcess& process, QByteArray& log)
{
    return waitUntil(
        [&] {
            log += process.readAllStandardError();
            return log.contains("Agent started");
        },
        std::chrono::seconds(60));
}

} // namespace quillmere::test
