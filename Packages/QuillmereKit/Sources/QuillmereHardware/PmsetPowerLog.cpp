#include "QuillmereHardware/PmsetPowerLog.h"

#include "QuillmereHardware/PowerLogParser.h"

namespace quillmere {

PmsetPowerLog::PmsetPowerLog(Command command)
    : m_command(std::move(command))
{
}

std::vector<PowerLogEntry> PmsetPowerLog::read()
{
    const QByteArray output = m_command.run(QStringLiteral("/usr/bin/pmset"), {QStringLiteral("-g"), QStringLiteral("log")}, 60);
    // Invalid UTF-8 becomes replacement characters, never an error.
    return PowerLogParser::parse(QString::fromUtf8(output));
}

} // namespace quillmere
