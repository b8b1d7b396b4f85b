#pragma once

#include "Telemetry/AnalyticsClient.h"

#include <QString>
#include <QVariantMap>

#include <functional>

namespace quillmere {

class SettingsStore;
class SharedContainer;

// Starting the usage-analytics client at launch, and the one rule every
// analytics signal obeys.
namespace Telemetry {

// The Info.plist key naming the analytics application.
inline const QString appIDKey = QStringLiteral("QuillmereTelemetryAppID");

// Starts client, once per run, when info names the analytics application
// (text that is not blank once spaces and tabs are trimmed) and the user
// shares usage data; otherwise the client stays unstarted for the whole run.
// The user is the install identifier of container (created when missing);
// with sessions on, the client keeps session statistics and announces each
// new session. macName is asked once, here, and its answer goes with every
// signal as "mac". Never fails.
void start(AnalyticsClient& client, const SharedContainer& container, const QVariantMap& info, bool sessions,
           const SettingsStore& settings, const std::function<QString()>& macName);

// Sends the signal only when the client was started at launch and the user
// shares usage data at this moment (the settings are read afresh).
void send(AnalyticsClient& client, const SettingsStore& settings, const QString& name,
          const SignalParameters& parameters = {});

} // namespace Telemetry
} // namespace quillmere
