/*
 * Converts a reading, its charger and its temperatures to JSON and back. Each record's putFields
 * lists its keys once and writes them through whatever writer it is given, so the ordered_json
 * ObjectBuilder and the streaming JsonText emit the same keys in the same order. from_json reads
 * them back as required or optional keys and stores the derived fields exactly as found. The
 * constructor derives adapter, watts and source from the charger, but only when plugged in.
 * localTimeText formats a moment with an explicit offset, and mode and isHeldAtChargeLimit read
 * the power flags.
 */
#include "QuillmereCore/CurrentReading.h"

#include "QuillmereCore/Coding.h"
#include "QuillmereCore/JsonText.h"

#include <QDateTime>

#include <cstdlib>

namespace quillmere {
namespace {

using Json = nlohmann::ordered_json;

// Pads on the left to two digits, so 5 gives "05". A longer number is kept whole, because
// rightJustified does not truncate by default.
QString twoDigits(int number)
{
    return QString::number(number).rightJustified(2, QLatin1Char('0'));
}

// The keys in their fixed order, for the JSON object and the JSON text alike.
template <typename Out>
void putFields(Out& out, const CurrentReading::Charger& charger)
{
    // field always writes its key; orNull writes the key with null when the value is absent. A
    // charger object therefore always carries all fifteen keys.
    out.field("name", charger.name);
    out.field("maker", charger.maker);
    out.field("kind", charger.kind);
    out.orNull("voltage_mv", charger.voltageMV);
    out.orNull("current_ma", charger.currentMA);
    out.orNull("watts", charger.watts);
    out.field("profiles", charger.profiles);
    out.orNull("input_mw", charger.inputMW);
    out.orNull("input_mv", charger.inputMV);
    out.orNull("port", charger.port);
    out.orNull("port_number", charger.portNumber);
    out.orNull("protocol", charger.protocol);
    out.orNull("pd_revision", charger.pdRevision);
    out.field("signature", charger.signature);
    out.field("nickname", charger.nickname);
}

template <typename Out>
void putFields(Out& out, const CurrentReading::Temperatures& temps)
{
    // Unlike the other records, an absent temperature leaves out its key entirely; from_json reads
    // all three as optional, so an omitted key comes back as nullopt.
    out.ifPresent("chip", temps.chip);
    out.ifPresent("battery", temps.battery);
    out.ifPresent("ssd", temps.ssd);
}

template <typename Out>
void putFields(Out& out, const CurrentReading& reading)
{
    out.field("ts", reading.ts);
    out.field("at", reading.at);
    out.field("health", reading.health);
    out.orNull("cycles", reading.cycles);
    out.field("condition", reading.condition);
    out.field("charge", reading.charge);
    out.field("charging", reading.charging);
    out.field("full", reading.full);
    out.field("plugged", reading.plugged);
    // adapter and watts are plain texts that are always written, empty when there was no charger.
    out.field("adapter", reading.adapter);
    out.field("watts", reading.watts);
    out.orNull("source", reading.source);
    out.orNull("remaining_mah", reading.remainingMAh);
    out.orNull("full_mah", reading.fullMAh);
    out.orNull("nominal_mah", reading.nominalMAh);
    out.orNull("design_mah", reading.designMAh);
    out.orNull("voltage_mv", reading.voltageMV);
    out.orNull("amperage_ma", reading.amperageMA);
    out.orNull("battery_mw", reading.batteryMW);
    out.orNull("system_mw", reading.systemMW);
    out.orNull("not_charging_reason", reading.notChargingReason);
    out.orNull("thermal", reading.thermal);
    out.orNull("thermal_limited_s", reading.thermalLimitedS);
    out.orNull("design_cycles", reading.designCycles);
    // temps is nested through the writer's record path: to_json for the JSON object, writeJson for
    // JsonText.
    out.field("temps", reading.temps);
    out.orNull("charge_limit", reading.chargeLimit);
    out.orNull("charge_limit_available", reading.chargeLimitAvailable);
}

} // namespace

// Members not in the initialiser list start at their defaults: adapter and watts as empty texts,
// source and the other optional figures as nullopt.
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
    // When unplugged, the charger passed in is dropped, so a stale adapter never shows.
    if (plugged && source) {
        adapter = source->name;
        // Watts text is set only when the charger reports watts, so watts 96 gives "96"; otherwise
        // it stays empty.
        if (source->watts)
            watts = QString::number(*source->watts);
        // this-> is needed because the parameter shadows the member. The move comes last, after
        // name and watts have been read from the charger.
        this->source = std::move(source);
    }
}

QString CurrentReading::localTimeText(std::int64_t ts, const QTimeZone& zone)
{
    const QDateTime local = QDateTime::fromSecsSinceEpoch(ts, zone);
    // The offset is in seconds east of UTC. For example, -12600 gives 210 minutes after abs, which
    // is written as "-03:30".
    const int offset = local.offsetFromUtc();
    // The sign is taken from offset separately, so a zero offset writes "+00:00".
    const int minutes = std::abs(offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + (offset < 0 ? u'-' : u'+')
        + twoDigits(minutes / 60) + u':' + twoDigits(minutes % 60);
}

PowerMode CurrentReading::mode() const
{
    // The result is taken from the three flags alone, through powerMode.
    return powerMode(plugged, charging, full);
}

bool CurrentReading::isHeldAtChargeLimit() const
{
    // The function is false unless the reading is plugged in, not charging, not full and has a
    // known limit. With a limit of 80, a charge of 79, 80 or 85 gives true and 78 gives false.
    if (!plugged || charging || full || !chargeLimit)
        return false;
    // Below the limit, the limit is above the smallest number: one less than it
    // cannot overflow, whatever a decoded file holds.
    return charge >= *chargeLimit || charge == *chargeLimit - 1;
}

void to_json(Json& json, const CurrentReading::Charger& charger)
{
    // ordered_json keeps insertion order, so this object serialises in the same key order that
    // writeJson produces.
    Coding::ObjectBuilder<Json> out(json);
    putFields(out, charger);
}

void writeJson(JsonText& out, const CurrentReading::Charger& charger)
{
    // beginObject places any comma that the enclosing list or object needs before the brace.
    out.beginObject();
    putFields(out, charger);
    out.endObject();
}

void from_json(const Json& json, CurrentReading::Charger& charger)
{
    using Coding::optional;
    using Coding::required;
    Coding::requireObject(json, "The charger");
    // Designated initialisers run in order, so the first missing or mistyped required key throws.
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
    Coding::ObjectBuilder<Json> out(json);
    putFields(out, temps);
}

void writeJson(JsonText& out, const CurrentReading::Temperatures& temps)
{
    out.beginObject();
    putFields(out, temps);
    out.endObject();
}

void from_json(const Json& json, CurrentReading::Temperatures& temps)
{
    Coding::requireObject(json, "The temperatures");
    // Every key is optional here; a key of another type still throws.
    temps = CurrentReading::Temperatures{
        .chip = Coding::optional<double>(json, "chip"),
        .battery = Coding::optional<double>(json, "battery"),
        .ssd = Coding::optional<double>(json, "ssd"),
    };
}

void to_json(Json& json, const CurrentReading& reading)
{
    Coding::ObjectBuilder<Json> out(json);
    putFields(out, reading);
}

void writeJson(JsonText& out, const CurrentReading& reading)
{
    out.beginObject();
    putFields(out, reading);
    out.endObject();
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
    // A present source is decoded by the Charger from_json, so a malformed charger fails the whole
    // reading.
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
    // temps must be present as an object, even when all three figures inside it are absent.
    decoded.temps = required<CurrentReading::Temperatures>(json, "temps");
    decoded.chargeLimit = optional<std::int64_t>(json, "charge_limit");
    decoded.chargeLimitAvailable = optional<bool>(json, "charge_limit_available");
    // reading is assigned only after every key has decoded, so a throw leaves the target as it
    // was.
    reading = std::move(decoded);
}

} // namespace quillmere
