#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace quillmere {

class Command;

// What the background-item readers share.
namespace BackgroundItemSupport {

// The tool that lists and switches launchd's jobs, and how long its
// listings and its switching steps may take.
inline const QString launchctl = QStringLiteral("/bin/launchctl");
inline constexpr double launchctlListTimeout = 5;
inline constexpr double launchctlSwitchTimeout = 10;

// component appended to base as a path component, with one slash between them.
QString joinPath(const QString& base, const QString& component);

// The application bundle a path lies in: the text before its first ".app/"
// followed by ".app", or the path itself when it ends with ".app"; none otherwise.
std::optional<QString> application(const QString& path);

// "app.quillmere.": our bundle identifier without its last component. The
// program never lists its own background items, whose identifiers carry it.
QString ownPrefix();

// The dictionary of a property list file; none when the file is missing or
// holds no dictionary.
std::optional<QVariantMap> dictionaryFile(const QString& path);

// The value of key when it is text.
std::optional<QString> textValue(const QVariantMap& dictionary, const QString& key);

// A home folder as paths are built from it: without "..", "." or a trailing slash.
QString cleanHome(const QString& home);

// The tool's output, or none when it could not start or ended badly: the
// listings leave out what a tool could not tell.
std::optional<QByteArray> outputIfRun(const Command& command, const QString& tool, const QStringList& arguments,
                                      double timeout);

} // namespace BackgroundItemSupport
} // namespace quillmere
