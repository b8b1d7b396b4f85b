/*
 * capture reads every source of the facade except the power log once. The battery, report and
 * process reads go through attempt, so their failures land in errors under their keys. The charge
 * limit and the byte totals are read straight from root, by the machine's kind. to_json writes the
 * snapshot with sorted keys and leaves out absent optionals; from_json reads it back and accepts
 * missing optional sections. encoded pretty-prints the result through HardwareDocument.
 */
#include "QuillmereHardware/HardwareSnapshot.h"

#include "QuillmereHardware/Hardware.h"
#include "QuillmereHardware/HardwareDocument.h"
#include "QuillmereHardware/IsoDate.h"
#include "QuillmereHardware/PowerSupplyChargeLimit.h"
#include "QuillmereHardware/PowerdChargeLimit.h"
#include "QuillmereHardware/TransferTotals.h"

#include "QuillmereCore/Coding.h"

#include <algorithm>

namespace quillmere {

HardwareSnapshot HardwareSnapshot::capture(const Hardware& hardware, std::size_t processLimit,
                                           const SystemRoot& root, const ActivityClock& clock)
{
    HardwareSnapshot snapshot;
    // attempt stops these three reads from breaking the rest of the capture: each failure's text
    // goes under its key, and the field stays empty.
    snapshot.battery = HardwareDocument::attempt(snapshot.errors, "battery", [&] { return hardware.battery->read(); });
    snapshot.report =
        HardwareDocument::attempt(snapshot.errors, "report", [&] { return hardware.batteryReport->read(); });
    snapshot.chargeLimit = root.isMac() ? PowerdChargeLimit(root).read() : PowerSupplyChargeLimit(root).read();
    const auto activity =
        HardwareDocument::attempt(snapshot.errors, "processes", [&] { return hardware.processes->sample().result(); });
    if (activity) {
        // min keeps the slice inside the sample: with processLimit 20 and 7 processes, all 7 are
        // kept; with a limit of 0, none are.
        const std::size_t kept = std::min(processLimit, activity->processes.size());
        snapshot.processes.assign(activity->processes.begin(), activity->processes.begin() + kept);
    }
    // The clock is read after the blocking sample, so the date marks when sampling had finished.
    snapshot.date = clock();
    snapshot.profile = HardwareProfile::detect(hardware, root);
    snapshot.temperatures = hardware.temperatures->read();
    snapshot.thermalPressure = hardware.thermalPressure->read();
    snapshot.system = hardware.system->read();
    snapshot.sleepBlockers = hardware.sleepBlockers->readIfReachable();
    snapshot.machine = hardware.machine->read();
    const ProcNetworkInterfaces interfaces(root);
    // A Mac's disk counters come from the I/O registry and another machine's from the proc disk
    // statistics; both take the same network interfaces.
    const TransferTotals totals = root.isMac() ? TransferTotals::read(Registry(root), interfaces)
                                               : TransferTotals::read(ProcDiskStatistics(root), interfaces);
    // Only these four counters are copied into the snapshot's Totals.
    snapshot.totals = {totals.diskRead, totals.diskWritten, totals.networkIn, totals.networkOut};
    return snapshot;
}

namespace {

// The charge limit as the snapshot prints it: whether there is one to read,
// then its cap and its start when known.
nlohmann::json snapshotChargeLimit(const ChargeLimit& limit)
{
    // isAvailable is always written; percent and startPercent are written only when present, so a
    // limit with neither prints as {"isAvailable": false} or {"isAvailable": true}.
    nlohmann::json json = {{"isAvailable", limit.isAvailable}};
    Coding::putIfPresent(json, "percent", limit.percent);
    Coding::putIfPresent(json, "startPercent", limit.startPercent);
    return json;
}

ChargeLimit snapshotChargeLimit(const nlohmann::json& json)
{
    // The mirror of the writer: isAvailable must be there, and a missing or null percent reads as
    // absent.
    return ChargeLimit {Coding::required<bool>(json, "isAvailable"), Coding::optional<std::int64_t>(json, "percent"),
                        Coding::optional<std::int64_t>(json, "startPercent")};
}

} // namespace

QByteArray HardwareSnapshot::encoded() const
{
    // Going through to_json and then encode gives the sorted, two-space form with a final line
    // end.
    return HardwareDocument::encode(nlohmann::json(*this));
}

void to_json(nlohmann::json& json, const HardwareSnapshot& snapshot)
{
    // json starts as a fresh object, so nothing the caller's value held survives into the
    // document.
    json = nlohmann::json::object();
    json["date"] = IsoDate::text(snapshot.date);
    json["profile"] = snapshot.profile;
    if (snapshot.battery)
        json["battery"] = HardwareDocument::sorted(*snapshot.battery);
    if (snapshot.report)
        json["report"] = HardwareDocument::sorted(*snapshot.report);
    json["chargeLimit"] = snapshotChargeLimit(snapshot.chargeLimit);
    json["temperatures"] = snapshot.temperatures;
    Coding::putIfPresent(json, "thermalPressure", snapshot.thermalPressure);
    json["system"] = snapshot.system;
    // processes is always written, as an empty array when the sample failed or the limit was 0.
    json["processes"] = snapshot.processes;
    Coding::putIfPresent(json, "sleepBlockers", snapshot.sleepBlockers);
    json["machine"] = snapshot.machine;
    json["totals"] = snapshot.totals;
    // errors is always written, as an empty object when every read worked.
    json["errors"] = snapshot.errors;
}

void from_json(const nlohmann::json& json, HardwareSnapshot& snapshot)
{
    snapshot.date = IsoDate::required(json, "date");
    snapshot.profile = Coding::required<HardwareProfile>(json, "profile");
    snapshot.battery = HardwareDocument::optionalOrdered<BatteryReading>(json, "battery");
    snapshot.report = HardwareDocument::optionalOrdered<BatteryReport>(json, "report");
    const auto chargeLimit = Coding::optional<nlohmann::json>(json, "chargeLimit");
    // Documents without this key still load, with the limit read as unavailable.
    snapshot.chargeLimit = chargeLimit ? snapshotChargeLimit(*chargeLimit) : ChargeLimit::unavailable;
    snapshot.temperatures = Coding::required<Temperatures>(json, "temperatures");
    snapshot.thermalPressure = Coding::optional<ThermalPressure>(json, "thermalPressure");
    snapshot.system = Coding::required<SystemState>(json, "system");
    snapshot.processes = Coding::required<std::vector<ProcessSample>>(json, "processes");
    snapshot.sleepBlockers = Coding::optional<std::vector<SleepBlocker>>(json, "sleepBlockers");
    snapshot.machine = Coding::required<MachineActivity>(json, "machine");
    // Missing totals become a default Totals, with each counter left as Totals' defaults give it.
    snapshot.totals = Coding::optional<SystemStats::Totals>(json, "totals").value_or(SystemStats::Totals {});
    snapshot.errors = Coding::required<std::map<std::string, std::string>>(json, "errors");
}

} // namespace quillmere
