#pragma once

#include "QuillmereHardware/BatteryReading.h"
#include "QuillmereHardware/BatteryReport.h"
#include "QuillmereHardware/HardwareProfile.h"
#include "QuillmereHardware/ProcessActivity.h"
#include "QuillmereHardware/Temperatures.h"
#include "QuillmereHardware/ThermalPressure.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <map>
#include <optional>
#include <string>

namespace quillmere {

struct Hardware;
class SystemRoot;

// What the battery-side readers see on this Mac, for the agent's diagnostics
// mode, the diagnostics export and the feedback report: readings, the names of
// every property the battery's registry entry publishes (no values) and every
// temperature sensor, and the text of each failure met on the way.
struct DiagnosticsReport {
    QString app; // the caller's version text
    double date = 0;
    HardwareProfile profile;
    std::optional<BatteryReading> battery;
    std::optional<BatteryReport> report;
    Temperatures temperatures;
    std::optional<ThermalPressure> thermalPressure;
    QStringList batteryKeys;
    std::map<QString, double> sensors;
    // "battery" or "report" → the failure's text.
    std::map<std::string, std::string> errors;

    // Never fails; runs on the caller's thread (the battery report's tool may
    // take up to its time-out).
    static DiagnosticsReport capture(const Hardware& hardware, const QString& app, const SystemRoot& root,
                                     const ActivityClock& clock = systemClockSeconds);

    // Every key of a dictionary and, below each dictionary value, its keys as
    // dotted paths ("Outer.Inner"), sorted. Lists are not descended into.
    static QStringList keyPaths(const QVariantMap& dictionary, const QString& prefix);

    // Pretty, keys sorted, "/" unescaped, dates as ISO-8601 text.
    QByteArray encoded() const;
};

void to_json(nlohmann::json& json, const DiagnosticsReport& report);
// "battery", "report" and "thermalPressure" may be missing; every other key is required.
void from_json(const nlohmann::json& json, DiagnosticsReport& report);

} // namespace quillmere
