#pragma once

#include <QString>

#include <optional>

namespace quillmere {

class Bundle;

// The fixed names by which the programs know themselves and each other.
namespace Identity {

inline const QString bundleID = QStringLiteral("app.quillmere.Quillmere");
inline const QString agentBundleID = bundleID + QStringLiteral(".agent");
inline const QString widgetBundleID = bundleID + QStringLiteral(".widget");
inline const QString widgetKind = QStringLiteral("Quillmere");
inline const QString agentLabel = bundleID + QStringLiteral(".tracker");
inline const QString agentPlistName = agentLabel + QStringLiteral(".plist");
inline const QString appGroupInfoKey = QStringLiteral("QuillmereAppGroup");

// The app group a bundle's Info.plist names, when its value is text.
std::optional<QString> appGroup(const Bundle& bundle);

} // namespace Identity
} // namespace quillmere
