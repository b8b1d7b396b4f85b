#pragma once

#include "QuillmereCore/Language.h"

#include <QByteArray>
#include <QStringList>

namespace quillmere {

// What the agent process is, decided from its arguments: the first of
// "--diagnostics", "--reading" and "--check" present (whole arguments,
// anywhere in the list) wins; without any it is the recording service.
enum class AgentMode { diagnostics, reading, check, service };

AgentMode agentMode(const QStringList& arguments);

// The "--check" document: the app group, the container's folder, whether the
// settings file exists and the settings' language, keys sorted.
QByteArray checkDocument(const QString& appGroup, const QString& container, bool settingsFilePresent,
                         Language language);

} // namespace quillmere
