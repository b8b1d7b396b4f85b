#pragma once

#include "Telemetry/CrashReports.h"
#include "Telemetry/HttpAnalyticsClient.h"

#include <memory>

namespace quillmere {

class BootClockBeat;
class SettingsStore;
class SharedContainer;
class SystemRoot;

// What the application and the agent each start at launch, in this order:
// the analytics client, then the crash reports of their own process.
struct ProgramTelemetry {
    std::shared_ptr<HttpAnalyticsClient> analytics;
    std::unique_ptr<CrashReports> crashReports;

    // process is "app" or "agent"; sessions is on for the application. Reads
    // the running program's Info.plist. Never fails. With a beat, the
    // process's own diagnostics watch at its times.
    static ProgramTelemetry start(const SharedContainer& container, const QString& process, bool sessions,
                                  const SettingsStore& settings, const SystemRoot& root,
                                  std::shared_ptr<const BootClockBeat> beat = nullptr);
};

} // namespace quillmere
