/*
 * Builds the adapter record from two property dictionaries and the supplying port, and converts
 * the record and its port to and from JSON. The constructor copies the adapter's descriptive
 * fields, keeps only positive telemetry values, and falls back to "Voltage" when "AdapterVoltage"
 * is missing. It walks the offer menu once, collecting the valid voltages and building the
 * signature text. Port::winning picks the port separately from registry services, and its result
 * is passed to the constructor.
 */
#include "QuillmereHardware/PowerSource.h"

#include "QuillmereCore/Coding.h"

#include <QStringList>

#include <algorithm>

namespace quillmere {
namespace {

// The offers that a USB power-delivery source may make: whole steps of 50 mV
// and 10 mA within the ranges the standard allows. Anything else in the menu
// is a garbled entry and offers nothing.
bool isValidOffer(const PropertyDictionary& offer)
{
    const auto voltage = offer.integer(QStringLiteral("MaxVoltage"));
    const auto current = offer.integer(QStringLiteral("MaxCurrent"));
    if (!voltage || !current)
        return false;
    // Example: 20000 mV at 3250 mA is valid; 20000 mV at 3255 mA is not, and neither is 4500 mV at
    // any current.
    return *voltage >= 5000 && *voltage <= 48000 && *voltage % 50 == 0 //
        && *current >= 1 && *current <= 5000 && *current % 10 == 0;
}

// A zero or negative telemetry reading counts as absent, as if the key were missing.
std::optional<std::int64_t> positive(const std::optional<std::int64_t>& value)
{
    if (value && *value > 0)
        return value;
    return std::nullopt;
}

} // namespace

PowerSource::PowerSource(const PropertyDictionary& adapter, const PropertyDictionary& telemetry,
                         std::optional<Port> supplyingPort)
    : name(adapter.string(QStringLiteral("Name")).value_or(QString()))
    , maker(adapter.string(QStringLiteral("Manufacturer")).value_or(QString()))
    , kind(adapter.string(QStringLiteral("Description")).value_or(QString()))
    , watts(adapter.integer(QStringLiteral("Watts")))
    , voltageMV(adapter.integer(QStringLiteral("AdapterVoltage")))
    , currentMA(adapter.integer(QStringLiteral("Current")))
    , inputMilliwatts(positive(telemetry.integer(QStringLiteral("SystemPowerIn"))))
    , inputMV(positive(telemetry.integer(QStringLiteral("SystemVoltageIn"))))
    , port(std::move(supplyingPort))
{
    // The "Voltage" key is consulted only when "AdapterVoltage" is absent.
    if (!voltageMV)
        voltageMV = adapter.integer(QStringLiteral("Voltage"));

    const auto menu = adapter.array(QStringLiteral("UsbHvcMenu"));
    QStringList menuParts;
    // An invalid offer still adds its part to the signature text but contributes no voltage.
    for (const PropertyDictionary& offer : menu) {
        if (isValidOffer(offer))
            offeredVoltagesMV.push_back(*offer.integer(QStringLiteral("MaxVoltage")));
        menuParts << offer.text(QStringLiteral("MaxVoltage")) + u'x' + offer.text(QStringLiteral("MaxCurrent"));
    }
    // unique drops only adjacent equal values, which is why the sort comes first. Example: the
    // menu 5000x3000, 9000x3000, 5000x1500 gives offeredVoltagesMV 5000, 9000, while the signature
    // keeps all three parts in menu order.
    std::sort(offeredVoltagesMV.begin(), offeredVoltagesMV.end());
    offeredVoltagesMV.erase(std::unique(offeredVoltagesMV.begin(), offeredVoltagesMV.end()), offeredVoltagesMV.end());

    // The signature is built from these fields in this order with these separators, so changing
    // any of them changes the signature of every adapter.
    signature = QStringList {adapter.text(QStringLiteral("FamilyCode")), adapter.text(QStringLiteral("AdapterID")),
                             adapter.text(QStringLiteral("Watts")), name, menuParts.join(u',')}
                    .join(u'|');
}

std::optional<PowerSource::Port> PowerSource::Port::winning(const std::vector<PropertyDictionary>& powerSources,
                                                            const std::vector<PropertyDictionary>& pdComponents)
{
    // Only the first service with a non-empty winning option counts; later services are ignored
    // even if they also hold one.
    const auto feature = std::find_if(powerSources.begin(), powerSources.end(), [](const PropertyDictionary& source) {
        return !source.dictionary(QStringLiteral("WinningPowerSourceOption")).isEmpty();
    });
    if (feature == powerSources.end())
        return std::nullopt;

    Port port;
    port.kind = feature->string(QStringLiteral("ParentPortTypeDescription"));
    port.number = feature->integer(QStringLiteral("ParentPortNumber"));
    port.negotiation = feature->string(QStringLiteral("PowerSourceName"));
    // Absent matches only absent: a component of unknown type is not taken
    // for a port whose type is known, nor the other way round.
    const auto component = std::find_if(pdComponents.begin(), pdComponents.end(), [&](const PropertyDictionary& c) {
        return c.integer(QStringLiteral("ParentPortNumber")) == port.number
            && c.string(QStringLiteral("ParentPortTypeDescription")) == port.kind;
    });
    // With no component on the same port, pdRevision stays absent, and the rest of the port is
    // still returned.
    if (component != pdComponents.end())
        port.pdRevision = component->integer(QStringLiteral("Specification Revision"));
    return port;
}

void to_json(nlohmann::ordered_json& json, const PowerSource::Port& port)
{
    using namespace Coding;
    // Starts from an empty object, so an absent optional field leaves no key at all.
    json = nlohmann::ordered_json::object();
    putIfPresent(json, "kind", port.kind);
    putIfPresent(json, "number", port.number);
    putIfPresent(json, "negotiation", port.negotiation);
    putIfPresent(json, "pdRevision", port.pdRevision);
}

void from_json(const nlohmann::ordered_json& json, PowerSource::Port& port)
{
    using namespace Coding;
    port.kind = optional<QString>(json, "kind");
    port.number = optional<std::int64_t>(json, "number");
    port.negotiation = optional<QString>(json, "negotiation");
    port.pdRevision = optional<std::int64_t>(json, "pdRevision");
}

void to_json(nlohmann::ordered_json& json, const PowerSource& source)
{
    using namespace Coding;
    json = nlohmann::ordered_json::object();
    json["name"] = text(source.name);
    json["maker"] = text(source.maker);
    json["kind"] = text(source.kind);
    putIfPresent(json, "watts", source.watts);
    putIfPresent(json, "voltageMV", source.voltageMV);
    putIfPresent(json, "currentMA", source.currentMA);
    // Always written, as an empty array when no offer was valid, which matches the required read
    // in from_json.
    json["offeredVoltagesMV"] = source.offeredVoltagesMV;
    putIfPresent(json, "inputMilliwatts", source.inputMilliwatts);
    putIfPresent(json, "inputMV", source.inputMV);
    putIfPresent(json, "port", source.port);
    json["signature"] = text(source.signature);
}

void from_json(const nlohmann::ordered_json& json, PowerSource& source)
{
    using namespace Coding;
    // name, maker, kind, offeredVoltagesMV and signature are read with required and the other
    // fields with optional, mirroring the fields that to_json writes unconditionally.
    source.name = required<QString>(json, "name");
    source.maker = required<QString>(json, "maker");
    source.kind = required<QString>(json, "kind");
    source.watts = optional<std::int64_t>(json, "watts");
    source.voltageMV = optional<std::int64_t>(json, "voltageMV");
    source.currentMA = optional<std::int64_t>(json, "currentMA");
    source.offeredVoltagesMV = required<std::vector<std::int64_t>>(json, "offeredVoltagesMV");
    source.inputMilliwatts = optional<std::int64_t>(json, "inputMilliwatts");
    source.inputMV = optional<std::int64_t>(json, "inputMV");
    source.port = optional<PowerSource::Port>(json, "port");
    source.signature = required<QString>(json, "signature");
}

} // namespace quillmere
