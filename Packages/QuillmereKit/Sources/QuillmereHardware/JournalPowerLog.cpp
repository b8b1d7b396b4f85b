#include "QuillmereHardware/JournalPowerLog.h"

#include "QuillmereHardware/HardwareError.h"
#include "QuillmereHardware/JournalPowerLogParser.h"

namespace quillmere {
namespace {

const QString tool = QStringLiteral("/usr/bin/journalctl");

// Asked for records that match a pattern, the tool says "nothing matched"
// as grep does, by exiting with 1.
bool nothingMatched(const HardwareError& error)
{
    return error.kind() == HardwareError::Kind::commandFailed && error.detail() == tool + QStringLiteral(" exited with 1");
}

} // namespace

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

const QStringList& JournalPowerLog::probeArguments()
{
    static const QStringList fixed {
        QStringLiteral("--no-pager"),  QStringLiteral("--quiet"),       QStringLiteral("--output=json"),
        QStringLiteral("--lines=1"),   QStringLiteral("--output-fields=_BOOT_ID"), QStringLiteral("_TRANSPORT=kernel"),
    };
    return fixed;
}

std::vector<PowerLogEntry> JournalPowerLog::read()
{
    return readWith(arguments());
}

std::vector<PowerLogEntry> JournalPowerLog::readSince(std::int64_t since)
{
    // "@" and seconds since 1970 is one of the tool's own forms of a time.
    return readWith(QStringList {QStringLiteral("--since=@") + QString::number(since)} + arguments());
}

std::vector<PowerLogEntry> JournalPowerLog::readWith(const QStringList& arguments)
{
    QByteArray output;
    try {
        output = m_command.run(tool, arguments, 60);
    } catch (const HardwareError& error) {
        if (!nothingMatched(error))
            throw;
        // Nothing matched is also what a user who may not read the system's
        // journal is told, who then sees none of the kernel's lines. Only a
        // journal that holds the kernel's lines can say that no sleep took
        // place.
        QByteArray kernelLine;
        try {
            kernelLine = m_command.run(tool, probeArguments(), 60);
        } catch (const HardwareError& probeError) {
            if (!nothingMatched(probeError))
                throw;
        }
        if (kernelLine.trimmed().isEmpty())
            throw HardwareError::commandFailed(tool + QStringLiteral(" shows none of the kernel's records: the "
                                                                     "system journal cannot be read"));
    }
    return JournalPowerLogParser::parse(output);
}

} // namespace quillmere
