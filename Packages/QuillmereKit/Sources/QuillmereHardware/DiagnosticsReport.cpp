/*
 * Gathers a one-off diagnostics snapshot from the hardware readers, and codes it to JSON and back.
 * capture first reads the battery and the system report through HardwareDocument::attempt, keyed
 * "battery" and "report" in errors. It then takes the time, the profile, the temperatures and the
 * thermal pressure, the key paths of the battery's registry entry and, when the temperature reader
 * is the HID one, its sensor names.
 */
#include "QuillmereHardware/DiagnosticsReport.h"

#include "QuillmereHardware/HIDTemperatureSource.h"
#include "QuillmereHardware/Hardware.h"
#include "QuillmereHardware/HardwareDocument.h"
#include "QuillmereHardware/IsoDate.h"
#include "QuillmereHardware/Registry.h"

#include "QuillmereCore/Coding.h"

#include <algorithm>

namespace quillmere {

DiagnosticsReport DiagnosticsReport::capture(const Hardware& hardware, const QString& app, const SystemRoot& root,
                                             const ActivityClock& clock)
{
    DiagnosticsReport diagnostics;
    diagnostics.app = app;
    // A failing read here leaves its text in errors under its key instead of ending the capture.
    diagnostics.battery =
        HardwareDocument::attempt(diagnostics.errors, "battery", [&] { return hardware.battery->read(); });
    diagnostics.report =
        HardwareDocument::attempt(diagnostics.errors, "report", [&] { return hardware.batteryReport->read(); });
    // The date is taken after the two readings, which may wait as long as a tool's time-out.
    diagnostics.date = clock();
    diagnostics.profile = HardwareProfile::detect(hardware, root);
    diagnostics.temperatures = hardware.temperatures->read();
    diagnostics.thermalPressure = hardware.thermalPressure->read();
    // Without an AppleSmartBattery service, batteryKeys stays empty.
    if (const auto battery = Registry(root).firstService(QStringLiteral("AppleSmartBattery")))
        diagnostics.batteryKeys = keyPaths(battery->values(), QString());
    // Only the HID reader knows its sensors by name.
    if (const auto* hid = dynamic_cast<const HIDTemperatureSource*>(hardware.temperatures.get())) {
        const auto names = hid->sensorNames();
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            diagnostics.sensors.emplace(it.key(), it.value());
    }
    return diagnostics;
}

QStringList DiagnosticsReport::keyPaths(const QVariantMap& dictionary, const QString& prefix)
{
    QStringList paths;
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it) {
        const QString path = prefix + it.key();
        paths.append(path);
        // Only nested dictionaries are descended; a list gives its own key but none of its
        // contents. For {"A": {"B": 1}, "C": 2} the result is A, A.B, C.
        if (it.value().metaType().id() == QMetaType::QVariantMap)
            paths.append(keyPaths(it.value().toMap(), path + u'.'));
    }
    // This sort merges the nested paths among their parents' siblings in QString order.
    std::sort(paths.begin(), paths.end());
    return paths;
}

QByteArray DiagnosticsReport::encoded() const
{
    // nlohmann::json keeps object keys sorted, unlike the ordered variant that the readings' own
    // coders use.
    return HardwareDocument::encode(nlohmann::json(*this));
}

void to_json(nlohmann::json& json, const DiagnosticsReport& report)
{
    json = nlohmann::json::object();
    json["app"] = report.app.toStdString();
    json["date"] = IsoDate::text(report.date);
    json["profile"] = report.profile;
    if (report.battery)
        json["battery"] = HardwareDocument::sorted(*report.battery);
    if (report.report)
        json["report"] = HardwareDocument::sorted(*report.report);
    json["temperatures"] = report.temperatures;
    Coding::putIfPresent(json, "thermalPressure", report.thermalPressure);
    // Written even when empty, because reading back requires both keys.
    json["batteryKeys"] = nlohmann::json::array();
    for (const QString& key : report.batteryKeys)
        json["batteryKeys"].push_back(key.toStdString());
    json["sensors"] = nlohmann::json::object();
    for (const auto& [name, value] : report.sensors)
        json["sensors"][name.toStdString()] = value;
    json["errors"] = report.errors;
}

void from_json(const nlohmann::json& json, DiagnosticsReport& report)
{
    report.app = Coding::required<QString>(json, "app");
    report.date = IsoDate::required(json, "date");
    report.profile = Coding::required<HardwareProfile>(json, "profile");
    report.battery = HardwareDocument::optionalOrdered<BatteryReading>(json, "battery");
    report.report = HardwareDocument::optionalOrdered<BatteryReport>(json, "report");
    report.temperatures = Coding::required<Temperatures>(json, "temperatures");
    report.thermalPressure = Coding::optional<ThermalPressure>(json, "thermalPressure");
    report.batteryKeys = Coding::required<QStringList>(json, "batteryKeys");
    // Cleared first because emplace never replaces an existing name, so old entries would
    // otherwise survive.
    report.sensors.clear();
    for (const auto& [name, value] : Coding::required<std::map<std::string, double>>(json, "sensors"))
        report.sensors.emplace(QString::fromStdString(name), value);
    report.errors = Coding::required<std::map<std::string, std::string>>(json, "errors");
}

} // namespace quillmere
