#include "QuillmereCore/CurrentReading.h"

#include "QuillmereCore/Coding.h"

#include <QDateTime>

#include <cstdlib>

namespace quillmere {
namespace {

using Json = nlohmann::ordered_json;

QString twoDigits(int number)
{
    return QString::number(number).rightJustified(2, QLatin1Char('0'));
}

} // namespace

CurrentReading::CurrentReading(std::int64_t ts, QString at, std::int64_t health, std::optional<std::int64_t> cycles,
                               QString condition, std::int64_t charge, bool charging, bool full, bool plugged,
                               std::optional<Charger> source, Temperatures temps)
    : ts(ts)
    , at(std::move(at))
    , health(health)
    , cycles(cycles)
    , condition(std::move(condition))
    , charge(charge)
    , charging(charging)
    , full(full)
    , plugged(plugged)
    , temps(std::move(temps))
{
    if (plugged && source) {
        adapter = source->name;
        if (source->watts)
            watts = QString::number(*source->watts);
        this->source = std::move(source);
    }
}

QString CurrentReading::localTimeText(std::int64_t ts, const QTimeZone& zone)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(ts, zone);
    const int offset = local.offsetFromUtc();
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + (offset < 0 ? u'-' : u'+')
        + twoDigits(minutes / 60) + u':' + twoDigits(minutes % 60);
}

PowerMode CurrentReading::mode() const
{
    return powerMode(plugged, charging, full);
}

bool CurrentReading::isHeldAtChargeLimit() const
{
    if (!plugged || charging || full || !chargeLimit)
        return false;
    // Below the limit, the limit is above the smallest number: one less than it
    // cannot overflow, whatever a decoded file holds.
    return charge >= *chargeLimit || charge == *chargeLimit - 1;
}

void to_json(Json& json, const CurrentReading::Charger& charger)
{
    using Coding::orNull;
    using Coding::text;
    json = Json::object();
    json["name"] = text(charger.name);
    json["maker"] = text(charger.maker);
    json["kind"] = text(charger.kind);
    json["voltage_mv"] = orNull<Json>(charger.voltageMV);
    json["current_ma"] = orNull<Json>(charger.currentMA);
    json["watts"] = orNull<Json>(charger.watts);
    json["profiles"] = charger.profiles;
    json["input_mw"] = orNull<Json>(charger.inputMW);
    json["input_mv"] = orNull<Json>(charger.inputMV);
    json["port"] = orNull<Json>(charger.port);
    json["port_number"] = orNull<Json>(charger.portNumber);
    json["protocol"] = orNull<Json>(charger.protocol);
    json["pd_revision"] = orNull<Json>(charger.pdRevision);
    json["signature"] = text(charger.signature);
    json["nickname"] = text(charger.nickname);
}

void from_json(const Json& json, CurrentReading::Charger& charger)
{
    using Coding::optional;
    using Coding::required;
    Coding::requireObject(json, "The charger");
    charger = CurrentReading::Charger{
        .name = required<QString>(json, "name"),
        .maker = required<QString>(json, "maker"),
        .kind = required<QString>(json, "kind"),
        .voltageMV = optional<std::int64_t>(json, "voltage_mv"),
        .currentMA = optional<std::int64_t>(json, "current_ma"),
        .watts = optional<std::int64_t>(json, "watts"),
        .profiles = required<std::vector<std::int64_t>>(json, "profiles"),
        .inputMW = optional<std::int64_t>(json, "input_mw"),
        .inputMV = optional<std::int64_t>(json, "input_mv"),
        .port = optional<QString>(json, "port"),
        .portNumber = optional<std::int64_t>(json, "port_number"),
        .protocol = optional<QString>(json, "protocol"),
        .pdRevision = optional<std::int64_t>(json, "pd_revision"),
        .signature = required<QString>(json, "signature"),
        .nickname = required<QString>(json, "nickname"),
    };
}

void to_json(Json& json, const CurrentReading::Temperatures& temps)
{
    json = Json::object();
    Coding::putIfPresent(json, "chip", temps.chip);
    Coding::putIfPresent(json, "battery", temps.battery);
    Coding::putIfPresent(json, "ssd", temps.ssd);
}

void from_json(const Json& json, CurrentReading::Temperatures& temps)
{
    Coding::requireObject(json, "The temperatures");
    temps = CurrentReading::Temperatures{
        .chip = Coding::optional<double>(json, "chip"),
        .battery = Coding::optional<double>(json, "battery"),
        .ssd = Coding::optional<double>(json, "ssd"),
    };
}

void to_json(Json& json, const CurrentReading& reading)
{
    using Coding::orNull;
    using Coding::text;
    json = Json::object();
    json["ts"] = reading.ts;
    json["at"] = text(reading.at);
    json["health"] = reading.health;
    json["cycles"] = orNull<Json>(reading.cycles);
    json["condition"] = text(reading.condition);
    json["charge"] = reading.charge;
    json["charging"] = reading.charging;
    json["full"] = reading.full;
    json["plugged"] = reading.plugged;
    json["adapter"] = text(reading.adapter);
    json["watts"] = text(reading.watts);
    json["source"] = orNull<Json>(reading.source);
    json["remaining_mah"] = orNull<Json>(reading.remainingMAh);
    json["full_mah"] = orNull<Json>(reading.fullMAh);
    json["nominal_mah"] = orNull<Json>(reading.nominalMAh);
    json["design_mah"] = orNull<Json>(reading.designMAh);
    json["voltage_mv"] = orNull<Json>(reading.voltageMV);
    json["amperage_ma"] = orNull<Json>(reading.amperageMA);
    json["battery_mw"] = orNull<Json>(reading.batteryMW);
    json["system_mw"] = orNull<Json>(reading.systemMW);
    json["not_charging_reason"] = orNull<Json>(reading.notChargingReason);
    json["thermal"] = orNull<Json>(reading.thermal);
    json["thermal_limited_s"] = orNull<Json>(reading.thermalLimitedS);
    json["design_cycles"] = orNull<Json>(reading.designCycles);
    json["temps"] = reading.temps;
    json["charge_limit"] = orNull<Json>(reading.chargeLimit);
    json["charge_limit_available"] = orNull<Json>(reading.chargeLimitAvailable);
}

void from_json(const Json& json, CurrentReading& reading)
{
    using Coding::optional;
    using Coding::required;
    Coding::requireObject(json, "The current reading");
    // Stored as read: adapter, watts and source are not derived again, so a
    // reading comes back exactly as it was written.
    CurrentReading decoded;
    decoded.ts = required<std::int64_t>(json, "ts");
    decoded.at = required<QString>(json, "at");
    decoded.health = required<std::int64_t>(json, "health");
    decoded.cycles = optional<std::int64_t>(json, "cycles");
    decoded.condition = required<QString>(json, "condition");
    decoded.charge = required<std::int64_t>(json, "charge");
    decoded.charging = required<bool>(json, "charging");
    decoded.full = required<bool>(json, "full");
    decoded.plugged = required<bool>(json, "plugged");
    decoded.adapter = required<QString>(json, "adapter");
    decoded.watts = required<QString>(json, "watts");
    decoded.source = optional<CurrentReading::Charger>(json, "source");
    decoded.remainingMAh = optional<std::int64_t>(json, "remaining_mah");
    decoded.fullMAh = optional<std::int64_t>(json, "full_mah");
    decoded.nominalMAh = optional<std::int64_t>(json, "nominal_mah");
    decoded.designMAh = optional<std::int64_t>(json, "design_mah");
    decoded.voltageMV = optional<std::int64_t>(json, "voltage_mv");
    decoded.amperageMA = optional<std::int64_t>(json, "amperage_ma");
    decoded.batteryMW = optional<std::int64_t>(json, "battery_mw");
    decoded.systemMW = optional<std::int64_t>(json, "system_mw");
    decoded.notChargingReason = optional<std::int64_t>(json, "not_charging_reason");
    decoded.thermal = optional<std::int64_t>(json, "thermal");
    decoded.thermalLimitedS = optional<std::int64_t>(json, "thermal_limited_s");
    decoded.designCycles = optional<std::int64_t>(json, "design_cycles");
    decoded.temps = required<CurrentReading::Temperatures>(json, "temps");
    decoded.chargeLimit = optional<std::int64_t>(json, "charge_limit");
    decoded.chargeLimitAvailable = optional<bool>(json, "charge_limit_available");
    reading = std::move(decoded);
}

} // namespace quillmere
