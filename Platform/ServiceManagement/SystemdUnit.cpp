#include "Platform/ServiceManagement/SystemdUnit.h"

#include "Platform/ServiceManagement/ServiceStatus.h"

namespace quillmere {
namespace {

void refuseControlCharacters(const QString& value)
{
    for (const QChar c : value) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            throw ServiceManagementError("A unit file cannot hold a control character: "
                                         + value.toStdString());
    }
}

QString quoted(const QString& value, bool doubleDollars)
{
    refuseControlCharacters(value);
    QString out = QStringLiteral("\"");
    for (const QChar c : value) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('"'))
            out += QLatin1Char('\\');
        else if (c == QLatin1Char('%') || (doubleDollars && c == QLatin1Char('$')))
            out += c;
        out += c;
    }
    return out + QLatin1Char('"');
}

} // namespace

QString SystemdQuoting::commandWord(const QString& word)
{
    return quoted(word, true);
}

QString SystemdQuoting::assignment(const QString& name, const QString& value)
{
    if (name.isEmpty() || name.contains(QLatin1Char('=')))
        throw ServiceManagementError("Not an environment variable name: " + name.toStdString());
    return quoted(name + QLatin1Char('=') + value, false);
}

QString SystemdUnit::text() const
{
    if (!program.startsWith(QLatin1Char('/')))
        throw ServiceManagementError("The service's program must be an absolute path: " + program.toStdString());
    refuseControlCharacters(description);
    QString out;
    out += QStringLiteral("[Unit]\nDescription=") + QString(description).replace(QLatin1Char('%'), QStringLiteral("%%"))
         + QLatin1Char('\n');
    // A program that fails at start (status 1) is started again a few times,
    // then left failed rather than restarted every few seconds forever.
    if (restartAlways)
        out += QStringLiteral("StartLimitIntervalSec=300\nStartLimitBurst=5\n");
    out += QStringLiteral("\n[Service]\nExecStart=") + SystemdQuoting::commandWord(program) + QLatin1Char('\n');
    // A replaced program (status 0) and one its watchdog ended (status 2)
    // come back at once; a second one on the same container (status 3) does not.
    if (restartAlways)
        out += QStringLiteral("Restart=always\nRestartSec=1\nRestartPreventExitStatus=3\n");
    for (const auto& [name, value] : environment)
        out += QStringLiteral("Environment=") + SystemdQuoting::assignment(name, value) + QLatin1Char('\n');
    out += QStringLiteral("\n[Install]\nWantedBy=default.target\n");
    return out;
}

} // namespace quillmere
