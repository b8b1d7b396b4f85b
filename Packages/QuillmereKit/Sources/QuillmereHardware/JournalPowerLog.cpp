#include "QuillmereHardware/JournalPowerLog.h"

#include "QuillmereHardware/HardwareError.h"
#include "QuillmereHardware/JournalPowerLogParser.h"

namespace quillmere {

JournalPowerLog::JournalPowerLog(Command command)
    : m_command(std::move(command))
{
}

const QStringList& JournalPowerLog::arguments()
{
    static const QStringList fixed {
        QStringLiteral("--no-pager"),
        QStringLiteral("--quiet"),
        QStringLiteral("--output=json"),
        QStringLiteral("--output-fields=__REALTIME_TIMESTAMP,__MONOTONIC_TIMESTAMP,_BOOT_ID,_TRANSPORT,_UID,_COMM,"
                       "MESSAGE,MESSAGE_ID,PRIORITY,SLEEP"),
        // Applied to the messages of the records the matches below let through;
        // it holds back the kernel's thousands of other lines.
        QStringLiteral("--grep=^(Linux version |PM: |Lid (closed|opened)\\.$|Entering sleep state|"
                       "System returned from sleep state|Failed to put system to sleep)"),
        QStringLiteral("_TRANSPORT=kernel"),
        QStringLiteral("+"),
        QStringLiteral("_UID=0"),
        QStringLiteral("_COMM=systemd-sleep"),
        QStringLiteral("_COMM=systemd-logind"),
    };
    return fixed;
}

std::vector<PowerLogEntry> JournalPowerLog::read()
{
    const QString tool = QStringLiteral("/usr/bin/journalctl");
    QByteArray output;
    try {
        output = m_command.run(tool, arguments(), 60);
    } catch (const HardwareError& error) {
        // With a pattern to match, the tool reports "nothing matched" as grep
        // does, by exiting with 1; on a machine without any such record that is
        // the answer, not a failure.
        if (error.kind() != HardwareError::Kind::commandFailed || error.detail() != tool + QStringLiteral(" exited with 1"))
            throw;
    }
    return JournalPowerLogParser::parse(output);
}

} // namespace quillmere
