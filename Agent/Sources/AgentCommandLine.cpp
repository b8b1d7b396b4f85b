/*
 * Turns the agent's arguments into a mode and builds the JSON document that check mode prints,
 * handing it to HardwareDocument to encode.
 */
#include "AgentCommandLine.h"

#include "QuillmereHardware/HardwareDocument.h"

#include <nlohmann/json.hpp>

namespace quillmere {

AgentMode agentMode(const QStringList& arguments)
{
    // The order of these tests sets precedence: with both "--check" and "--reading" present,
    // reading is returned.
    if (arguments.contains(QLatin1String("--diagnostics")))
        return AgentMode::diagnostics;
    if (arguments.contains(QLatin1String("--reading")))
        return AgentMode::reading;
    if (arguments.contains(QLatin1String("--check")))
        return AgentMode::check;
    return AgentMode::service;
}

QByteArray checkDocument(const QString& appGroup, const QString& container, bool settingsFilePresent,
                         Language language)
{
    // settingsFile holds the word "present" or "missing", not a boolean.
    const nlohmann::json document = {
        {"appGroup", appGroup.toStdString()},
        {"container", container.toStdString()},
        {"settingsFile", settingsFilePresent ? "present" : "missing"},
        {"language", rawWord(language).toStdString()},
    };
    return HardwareDocument::encode(document);
}

} // namespace quillmere
