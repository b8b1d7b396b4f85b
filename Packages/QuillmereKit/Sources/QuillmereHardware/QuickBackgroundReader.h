#pragma once

#include "QuillmereHardware/BackgroundItem.h"
#include "QuillmereHardware/Command.h"
#include "QuillmereHardware/QuickBackgroundParser.h"
#include "QuillmereHardware/UserPaths.h"

#include <QStringList>
#include <QVariantMap>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmere {

// The quick listing of the user's background items: launchd property lists in
// the launchd folders and inside the installed applications, launchd's loaded
// and disabled labels, and the login items System Events knows. Needs no
// special rights and never fails. The home folder's files are read where they
// are; the system's files and tools under the command's system root.
class QuickBackgroundReader {
public:
    QuickBackgroundReader(Command command, std::uint32_t uid, const QString& home);

    std::uint32_t uid() const { return m_uid; }
    const QString& home() const { return m_home; }

    // Asks launchd, the file system and System Events afresh on every call.
    // Blocks for up to 140 seconds while the tools run.
    std::vector<BackgroundItem> read() const;

private:
    std::vector<QString> children(const QString& folder) const;
    std::optional<QVariantMap> plist(const QString& path, const QuickBackgroundParser::Place& place) const;
    QString loginItemLines() const;
    // The tool's output as text, or none when it failed.
    std::optional<QString> output(const QString& tool, const QStringList& arguments, double timeout) const;

    Command m_command;
    std::uint32_t m_uid;
    QString m_home;
    UserPaths m_paths;
};

} // namespace quillmere
