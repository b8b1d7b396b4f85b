#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace quillmere {

// The text of a systemd user unit for one long-running program. Every value
// is quoted and escaped so that systemd reads back exactly the given path and
// environment, whatever characters a folder name holds (spaces, quotes, "%",
// "$", backslashes). Throws ServiceManagementError for a relative program path
// or a value with a line break or other control character, which a unit file
// cannot carry.
struct SystemdUnit {
    QString description;
    QString program;
    // Started again whenever it exits, but for a second instance (status 3)
    // and, after five failed starts in five minutes, not at all.
    bool restartAlways = true;
    QList<QPair<QString, QString>> environment;

    QString text() const;
};

namespace SystemdQuoting {
// One command-line word of ExecStart: quoted, with "\" and "\"" escaped,
// "%" doubled (specifiers) and "$" doubled (variable expansion).
QString commandWord(const QString& word);
// One assignment of Environment=: quoted, "\" and "\"" escaped and "%"
// doubled; systemd expands no variables there.
QString assignment(const QString& name, const QString& value);
} // namespace SystemdQuoting

} // namespace quillmere
