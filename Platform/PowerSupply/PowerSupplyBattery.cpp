#include "Platform/PowerSupply/PowerSupplyBattery.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace quillmere::PowerSupplyBattery {
namespace {

// The kernel's units: µAh, µWh, µV, µA and µW; temperatures in tenths of a
// degree. Figures are not bounded, so the arithmetic runs in 128 bits and a
// result beyond 64 bits is left out.
using Wide = __int128;
using Look = PowerSupplyClass::Look;
using Figure = std::optional<std::int64_t>;

// numerator / denominator rounded to the nearest integer, halves away from
// zero; none for a zero denominator or a result beyond 64 bits.
Figure quotient(Wide numerator, Wide denominator)
{
    if (denominator == 0)
        return std::nullopt;
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    Wide whole = numerator / denominator;
    const Wide rest = numerator % denominator;
    if (2 * (rest < 0 ? -rest : rest) >= denominator)
        whole += numerator < 0 ? -1 : 1;
    if (whole > INT64_MAX || whole < INT64_MIN)
        return std::nullopt;
    return static_cast<std::int64_t>(whole);
}

Figure positive(Figure value)
{
    return value && *value > 0 ? value : std::nullopt;
}

Figure notNegative(Figure value)
{
    return value && *value >= 0 ? value : std::nullopt;
}

enum class Status { unknown, charging, discharging, notCharging, full };

Status statusOf(const std::optional<QString>& word)
{
    if (word == QLatin1String("Charging"))
        return Status::charging;
    if (word == QLatin1String("Discharging"))
        return Status::discharging;
    if (word == QLatin1String("Not charging"))
        return Status::notCharging;
    if (word == QLatin1String("Full"))
        return Status::full;
    return Status::unknown;
}

// One battery pack as the kernel describes it.
struct Pack {
    Status status = Status::unknown;
    // The capacities in the pack's own unit: µAh, or µWh for a pack that
    // counts energy.
    bool countsEnergy = false;
    Figure now;
    Figure full;
    Figure design;
    Figure capacityPercent;
    Figure voltage;           // µV
    Figure conversionVoltage; // µV that turns the pack's µWh into µAh
    Figure current;           // µA, negative while discharging
    Figure cycles;
    Figure temperature;       // tenths of a degree
    QString health;           // the kernel's word: "Good", "Overheat" …; empty when it has none
    // What the pack says of itself; empty when the kernel does not say.
    QString maker;
    QString model;
    QString technology;       // "Li-ion", "Li-poly" …; empty for "Unknown"

    // A capacity of the pack in µAh.
    Figure charge(const Figure& capacity) const
    {
        if (!capacity || !countsEnergy)
            return capacity;
        if (!conversionVoltage)
            return std::nullopt;
        return quotient(Wide(*capacity) * 1'000'000, *conversionVoltage);
    }
};

Pack readPack(const Look& supplies, const QString& name)
{
    const auto number = [&](const char* attribute) { return supplies.number(name, QLatin1String(attribute)); };
    Pack pack;
    pack.status = statusOf(supplies.text(name, QStringLiteral("status")));
    const Figure chargeNow = number("charge_now");
    pack.countsEnergy = !chargeNow && !number("charge_full");
    const QLatin1String unit(pack.countsEnergy ? "energy_" : "charge_");
    pack.now = notNegative(pack.countsEnergy ? number("energy_now") : chargeNow);
    pack.full = positive(supplies.number(name, unit + QLatin1String("full")));
    pack.design = positive(supplies.number(name, unit + QLatin1String("full_design")));
    // A new pack holds a few percent more than its design, never half as much
    // again: such a full charge is a unit slip or garbage.
    if (pack.full && pack.design && Wide(*pack.full) * 2 > Wide(*pack.design) * 3)
        pack.full.reset();
    if (const auto capacity = number("capacity"); capacity && *capacity >= 0 && *capacity <= 100)
        pack.capacityPercent = capacity;

    pack.voltage = positive(number("voltage_now"));
    // The design voltage keeps the capacities steady as the voltage sags.
    pack.conversionVoltage = positive(number("voltage_min_design"));
    if (!pack.conversionVoltage)
        pack.conversionVoltage = pack.voltage;

    // Most drivers give the current unsigned; the status says its direction.
    if (const auto current = number("current_now"))
        pack.current = current;
    else if (const auto power = number("power_now"); power && pack.voltage)
        pack.current = quotient(Wide(*power) * 1'000'000, *pack.voltage);
    // The one value without a magnitude of its own is garbage.
    if (pack.current == INT64_MIN)
        pack.current.reset();
    if (pack.current && pack.status == Status::discharging)
        pack.current = -std::llabs(*pack.current);
    else if (pack.current && pack.status == Status::charging)
        pack.current = std::llabs(*pack.current);

    // 0 and -1 are how the kernel says it does not know the count.
    pack.cycles = positive(number("cycle_count"));
    pack.health = supplies.text(name, QStringLiteral("health")).value_or(QString()).trimmed();
    pack.maker = supplies.text(name, QStringLiteral("manufacturer")).value_or(QString()).trimmed();
    pack.model = supplies.text(name, QStringLiteral("model_name")).value_or(QString()).trimmed();
    pack.technology = supplies.text(name, QStringLiteral("technology")).value_or(QString()).trimmed();
    if (pack.technology == QLatin1String("Unknown"))
        pack.technology.clear();
    // Outside -40 to 100 °C a cell would not be working at all.
    if (const auto tenths = number("temp"); tenths && *tenths >= -400 && *tenths <= 1000)
        pack.temperature = tenths;
    return pack;
}

// A sum over every pack; none when one of them lacks the figure.
template<typename Part>
std::optional<Wide> sum(const std::vector<Pack>& packs, Part part)
{
    Wide total = 0;
    for (const Pack& pack : packs) {
        const Figure figure = part(pack);
        if (!figure)
            return std::nullopt;
        total += *figure;
    }
    return total;
}

// µ-units summed over the packs, in milli-units.
Figure milli(const std::optional<Wide>& micro)
{
    return micro ? quotient(*micro, 1000) : std::nullopt;
}

// One capacity against another in percent, summed over the packs: in their
// own unit when they share one, so that nothing is converted, else in µAh.
Figure percentOf(const std::vector<Pack>& packs, Figure Pack::*part, Figure Pack::*whole)
{
    const bool shareUnit = std::all_of(packs.cbegin(), packs.cend(), [&](const Pack& pack) {
        return pack.countsEnergy == packs.front().countsEnergy;
    });
    const auto total = [&](Figure Pack::*figure) {
        return sum(packs, [&](const Pack& pack) { return shareUnit ? pack.*figure : pack.charge(pack.*figure); });
    };
    const std::optional<Wide> numerator = total(part);
    const std::optional<Wide> denominator = total(whole);
    if (!numerator || !denominator)
        return std::nullopt;
    return quotient(*numerator * 100, *denominator);
}

// The charge in percent: remaining over full, or the kernel's own percentage
// of a lone pack that lacks them.
Figure chargePercent(const std::vector<Pack>& packs)
{
    Figure percent = percentOf(packs, &Pack::now, &Pack::full);
    if (!percent && packs.size() == 1)
        percent = packs.front().capacityPercent;
    if (!percent)
        return std::nullopt;
    // Right after a resume some firmware reads 0 % for a while. A running
    // laptop never sits at 0 % unless it is charging from empty.
    const bool charging = std::any_of(packs.cbegin(), packs.cend(),
                                      [](const Pack& pack) { return pack.status == Status::charging; });
    if (*percent <= 0 && !charging)
        return std::nullopt;
    return std::min<std::int64_t>(*percent, 100);
}

// The voltage of the pack that carries the most current (the one in use,
// when a laptop draws on its packs one after the other).
Figure voltage(const std::vector<Pack>& packs)
{
    const Pack* chosen = nullptr;
    for (const Pack& pack : packs) {
        if (!pack.voltage)
            continue;
        if (!chosen || std::llabs(pack.current.value_or(0)) > std::llabs(chosen->current.value_or(0)))
            chosen = &pack;
    }
    return chosen ? quotient(*chosen->voltage, 1000) : std::nullopt;
}

Figure largest(const std::vector<Pack>& packs, Figure Pack::*figure)
{
    Figure result;
    for (const Pack& pack : packs) {
        if (pack.*figure && (!result || *(pack.*figure) > *result))
            result = pack.*figure;
    }
    return result;
}

bool isAdapter(const std::optional<QString>& type)
{
    return type == QLatin1String("Mains") || type == QLatin1String("USB");
}

// "USB PD" for a USB supply whose active type ("C [PD] PD_PPS") is PD;
// "Mains" for the mains adapter.
QString adapterKind(const Look& supplies, const QString& name, const QString& type)
{
    const QString usbTypes = supplies.text(name, QStringLiteral("usb_type")).value_or(QString());
    const qsizetype open = usbTypes.indexOf(u'[');
    const qsizetype close = usbTypes.indexOf(u']', open + 1);
    if (open < 0 || close < 0)
        return type;
    return type + u' ' + usbTypes.mid(open + 1, close - open - 1);
}

// The adapter's rated power in W: its top voltage times its top current.
Figure adapterWatts(const Look& supplies, const QString& name)
{
    const auto volts = positive(supplies.number(name, QStringLiteral("voltage_max")));
    const auto amperes = positive(supplies.number(name, QStringLiteral("current_max")));
    return volts && amperes ? quotient(Wide(*volts) * *amperes, Wide(1'000'000'000'000)) : std::nullopt;
}

void put(QVariantMap& properties, const QString& key, const Figure& figure)
{
    if (figure)
        properties.insert(key, qint64(*figure));
}

void put(QVariantMap& properties, const QString& key, const std::optional<QString>& text)
{
    if (text && !text->isEmpty())
        properties.insert(key, *text);
}

// What the adapter says of itself, for the first online adapter that gives
// its rated power, else the first online one.
QVariantMap adapterDetails(const Look& supplies, const QStringList& online)
{
    if (online.isEmpty())
        return {};
    QString chosen = online.front();
    for (const QString& name : online) {
        if (adapterWatts(supplies, name)) {
            chosen = name;
            break;
        }
    }
    QVariantMap details;
    // What tells one adapter from another in its signature, as Linux has no
    // adapter identifiers: the kernel's own naming of the supply, its type
    // with its online state (1 for a fixed supply, 2 for one that
    // negotiates) and its name.
    const QString type = supplies.text(chosen, QStringLiteral("type")).value_or(QString());
    details.insert(QStringLiteral("FamilyCode"),
                   type + u' ' + QString::number(supplies.number(chosen, QStringLiteral("online")).value_or(0)));
    details.insert(QStringLiteral("AdapterID"), chosen);
    put(details, QStringLiteral("Name"), supplies.text(chosen, QStringLiteral("model_name")));
    put(details, QStringLiteral("Manufacturer"), supplies.text(chosen, QStringLiteral("manufacturer")));
    details.insert(QStringLiteral("Description"), adapterKind(supplies, chosen, type));
    put(details, QStringLiteral("Watts"), adapterWatts(supplies, chosen));
    const auto volts = positive(supplies.number(chosen, QStringLiteral("voltage_now")));
    put(details, QStringLiteral("AdapterVoltage"), volts ? quotient(*volts, 1000) : std::nullopt);
    const auto amperes = positive(supplies.number(chosen, QStringLiteral("current_max")));
    put(details, QStringLiteral("Current"), amperes ? quotient(*amperes, 1000) : std::nullopt);
    return details;
}

// The machine's own supplies: its battery packs and its online adapters.
struct Supplies {
    std::vector<Pack> packs;
    bool removedPack = false; // a battery the kernel reports as not present
    QStringList onlineAdapters;
};

Supplies machineSupplies(const Look& supplies)
{
    Supplies result;
    for (const QString& name : supplies.names()) {
        if (supplies.text(name, QStringLiteral("scope")) == QLatin1String("Device"))
            continue;
        const auto type = supplies.text(name, QStringLiteral("type"));
        if (type == QLatin1String("Battery")) {
            if (supplies.number(name, QStringLiteral("present")) == 0)
                result.removedPack = true;
            else
                result.packs.push_back(readPack(supplies, name));
        } else if (isAdapter(type) && supplies.number(name, QStringLiteral("online")).value_or(0) > 0) {
            result.onlineAdapters << name;
        }
    }
    return result;
}

// The kernel's word for the packs' health: the first that is neither "Good"
// nor "Unknown" (the one that needs seeing to), else "Good" when one says so.
QString condition(const std::vector<Pack>& packs)
{
    bool good = false;
    for (const Pack& pack : packs) {
        if (pack.health == QLatin1String("Good"))
            good = true;
        else if (!pack.health.isEmpty() && pack.health != QLatin1String("Unknown"))
            return pack.health;
    }
    return good ? QStringLiteral("Good") : QString();
}

// The first of the packs' texts that is not empty.
QString firstNamed(const std::vector<Pack>& packs, QString Pack::*text)
{
    for (const Pack& pack : packs) {
        if (!(pack.*text).isEmpty())
            return pack.*text;
    }
    return {};
}

// A battery of the machine itself, not one that powers a device of its own.
bool isLaptopBattery(const Look& supplies, const QString& name)
{
    return supplies.text(name, QStringLiteral("type")) == QLatin1String("Battery")
        && supplies.text(name, QStringLiteral("scope")) != QLatin1String("Device");
}

} // namespace

std::optional<Health> health(const PowerSupplyClass& supplyClass)
{
    const Look supplies = supplyClass.look();
    const Supplies found = machineSupplies(supplies);
    if (found.packs.empty())
        return std::nullopt;
    Health result;
    result.condition = condition(found.packs);
    if (const Figure percent = percentOf(found.packs, &Pack::full, &Pack::design))
        result.maximumCapacityPercent = std::min<std::int64_t>(*percent, 100);
    result.cycleCount = largest(found.packs, &Pack::cycles);
    result.maker = firstNamed(found.packs, &Pack::maker);
    result.model = firstNamed(found.packs, &Pack::model);
    result.technology = firstNamed(found.packs, &Pack::technology);
    return result;
}

namespace {

std::optional<std::int64_t> firstThreshold(const Look& supplies, const QString& attribute)
{
    for (const QString& name : supplies.names()) {
        if (!isLaptopBattery(supplies, name))
            continue;
        if (const auto threshold = supplies.number(name, attribute))
            return threshold;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::int64_t> chargeStopThreshold(const PowerSupplyClass& supplyClass)
{
    const Look supplies = supplyClass.look();
    return firstThreshold(supplies, QStringLiteral("charge_control_end_threshold"));
}

std::optional<std::int64_t> chargeStartThreshold(const PowerSupplyClass& supplyClass)
{
    const Look supplies = supplyClass.look();
    return firstThreshold(supplies, QStringLiteral("charge_control_start_threshold"));
}

std::optional<PackLevel> firstPackLevel(const PowerSupplyClass& supplyClass)
{
    const Look supplies = supplyClass.look();
    for (const QString& name : supplies.names()) {
        if (!isLaptopBattery(supplies, name) || supplies.number(name, QStringLiteral("present")) == 0)
            continue;
        const Pack pack = readPack(supplies, name);
        if (pack.now && pack.full)
            return PackLevel {*pack.now, *pack.full};
    }
    return std::nullopt;
}

bool mainsOnline(const PowerSupplyClass& supplyClass)
{
    const Look supplies = supplyClass.look();
    const QStringList names = supplies.names();
    return std::any_of(names.cbegin(), names.cend(), [&](const QString& name) {
        return supplies.text(name, QStringLiteral("type")) == QLatin1String("Mains")
            && supplies.number(name, QStringLiteral("online")).value_or(0) > 0;
    });
}

std::optional<QVariantMap> service(const PowerSupplyClass& supplyClass)
{
    const Look supplies = supplyClass.look();
    const Supplies found = machineSupplies(supplies);
    const std::vector<Pack>& packs = found.packs;
    const QStringList& onlineAdapters = found.onlineAdapters;
    if (packs.empty()) {
        if (found.removedPack)
            return QVariantMap {{QStringLiteral("BatteryInstalled"), false}};
        return std::nullopt;
    }

    const auto anyPack = [&](Status status) {
        return std::any_of(packs.cbegin(), packs.cend(), [&](const Pack& pack) { return pack.status == status; });
    };
    const bool charging = anyPack(Status::charging);
    const bool full = std::all_of(packs.cbegin(), packs.cend(),
                                  [](const Pack& pack) { return pack.status == Status::full; });
    // A charging pack is on external power even where the adapter has no
    // supply of its own.
    const bool pluggedIn = !onlineAdapters.isEmpty() || charging;

    QVariantMap battery;
    put(battery, QStringLiteral("RemainingCapacity"),
        milli(sum(packs, [](const Pack& pack) { return pack.charge(pack.now); })));
    put(battery, QStringLiteral("FullChargeCapacity"),
        milli(sum(packs, [](const Pack& pack) { return pack.charge(pack.full); })));
    put(battery, QStringLiteral("DesignCapacity"),
        milli(sum(packs, [](const Pack& pack) { return pack.charge(pack.design); })));

    QVariantMap properties {
        {QStringLiteral("BatteryInstalled"), true},
        {QStringLiteral("ExternalConnected"), pluggedIn},
        {QStringLiteral("IsCharging"), charging},
        {QStringLiteral("FullyCharged"), full},
        {QStringLiteral("MaxCapacity"), qint64(100)},
        {QStringLiteral("BatteryData"), battery},
    };
    put(properties, QStringLiteral("CurrentCapacity"), chargePercent(packs));
    put(properties, QStringLiteral("CycleCount"), largest(packs, &Pack::cycles));
    put(properties, QStringLiteral("Voltage"), voltage(packs));
    put(properties, QStringLiteral("Amperage"), milli(sum(packs, [](const Pack& pack) { return pack.current; })));
    const Figure tenths = largest(packs, &Pack::temperature);
    put(properties, QStringLiteral("Temperature"), tenths ? Figure(*tenths * 10) : std::nullopt);
    if (pluggedIn)
        properties.insert(QStringLiteral("AdapterDetails"), adapterDetails(supplies, onlineAdapters));
    return properties;
}

} // namespace quillmere::PowerSupplyBattery
