/*
 * Starts a program's telemetry at launch from the running bundle's Info.plist: first the analytics
 * client, then crash reports, which receive that same client, the Mac name function and a watcher
 * of the process's own diagnostics built from the bundle's version strings.
 */
#include "Telemetry/ProgramTelemetry.h"

#include "Platform/Bundle/Bundle.h"
#include "Platform/ProcessInfo/ProcessInfo.h"
#include "QuillmereHardware/MacName.h"
#include "Telemetry/ProcessDiagnosticSource.h"
#include "Telemetry/Telemetry.h"

#include <QDir>

namespace quillmere {
namespace {

// A missing key or a value of any other type gives an empty string rather than a converted one.
QString text(const QVariantMap& info, const char* key)
{
    const QVariant value = info.value(QLatin1String(key));
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

} // namespace

ProgramTelemetry ProgramTelemetry::start(const SharedContainer& container, const QString& process, bool sessions,
                                         const SettingsStore& settings, const SystemRoot& root,
                                         std::shared_ptr<const BootClockBeat> beat)
{
    const QVariantMap info = Bundle::main().infoDictionary();
    // Captures root by value so the function stays usable after start returns; the same function
    // is handed to analytics and to crash reports.
    const auto macName = [root] { return MacName::current(root); };

    ProgramTelemetry started;
    started.analytics = std::make_shared<HttpAnalyticsClient>();
    Telemetry::start(*started.analytics, container, info, sessions, settings, macName);

    CrashReports::Services services;
    // Default limits, the kernel's usage and a null clock, which makes the source use
    // BootClock::now.
    services.diagnostics = std::make_unique<ProcessDiagnosticSource>(ProcessDiagnosticSource::Build {
        text(info, "CFBundleShortVersionString"), text(info, "CFBundleVersion"),
        ProcessInfo(root).operatingSystemVersionString()}, ProcessDiagnosticSource::Limits {}, ProcessDiagnosticSource::ownUsage, nullptr, std::move(beat));
    services.analytics = started.analytics;
    services.macName = macName;
    services.home = QDir::homePath();
    started.crashReports = CrashReports::start(container, process, settings, std::move(services));
    return started;
}

} // namespace quillmere
