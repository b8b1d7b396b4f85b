#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quillmere::LaunchServicesText {

// The markers in the launch-services tool's output.
inline const QString foregroundMarker = QStringLiteral("type=\"Foreground\"");
inline const QString bundlePathMarker = QStringLiteral("bundle path=\"");
inline const QString executablePathMarker = QStringLiteral("executable path=\"");

// The bundle paths of the foreground entries of the tool's "list" output, in
// list order. An entry starts at a line whose first text after its leading
// spaces is a number followed by ")"; it is listed when it carries the
// foreground type and has a bundle path.
QStringList foregroundPaths(const QString& list);

// The text after the first marker up to the next double quote; none when the
// marker or the closing quote is missing.
std::optional<QString> quotedAfter(const QString& text, const QString& marker);

} // namespace quillmere::LaunchServicesText
