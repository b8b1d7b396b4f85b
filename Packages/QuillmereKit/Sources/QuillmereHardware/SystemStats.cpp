#include "QuillmereHardware/SystemStats.h"

#include "QuillmereHardware/DecimalRounding.h"
#include "QuillmereCore/Coding.h"

#include <QHash>

#include <algorithm>
#include <numeric>

namespace quillmere {
namespace {

// A ratio as a percentage with one decimal, capped at 100.
double percent(double ratio)
{
    if (!(ratio > 0))
        return 0;
    return roundedTo(std::min(ratio, 1.0) * 100, 10);
}

std::uint64_t delta(std::uint64_t previous, std::uint64_t current)
{
    return current < previous ? 0 : current - previous;
}

} // namespace

std::optional<SystemStats::CPU> SystemStats::CPU::from(const std::vector<CPUTicks>& previous,
                                                       const std::vector<CPUTicks>& current,
                                                       const std::vector<CoreGroup>& groups,
                                                       const std::vector<double>& load)
{
    if (current.empty() || previous.size() != current.size())
        return std::nullopt;

    CPU cpu;
    double userNiceSum = 0;
    double systemSum = 0;
    double totalSum = 0;
    for (std::size_t i = 0; i < current.size(); ++i) {
        const double userNice = static_cast<double>(delta(previous[i].user, current[i].user))
            + static_cast<double>(delta(previous[i].nice, current[i].nice));
        const auto system = static_cast<double>(delta(previous[i].system, current[i].system));
        const double total = userNice + system + static_cast<double>(delta(previous[i].idle, current[i].idle));
        cpu.cores.push_back(total == 0 ? 0 : percent((userNice + system) / total));
        userNiceSum += userNice;
        systemSum += system;
        totalSum += total;
    }
    if (!(totalSum > 0))
        return std::nullopt;

    cpu.usage = percent((userNiceSum + systemSum) / totalSum);
    cpu.user = percent(userNiceSum / totalSum);
    cpu.system = percent(systemSum / totalSum);
    const std::int64_t grouped = std::accumulate(groups.cbegin(), groups.cend(), std::int64_t {0},
                                                 [](std::int64_t sum, const CoreGroup& group) { return sum + group.count; });
    if (grouped == static_cast<std::int64_t>(cpu.cores.size()))
        cpu.groups = groups;
    for (const double average : load)
        cpu.load.push_back(roundedTo(average, 100));
    return cpu;
}

SystemStats::Thermal SystemStats::Thermal::from(const std::vector<SensorReading>& sensors,
                                                std::optional<ThermalPressure> pressure)
{
    const Temperatures temperatures = Temperatures::fromSensors(sensors);
    Thermal thermal;
    thermal.battery = temperatures.battery;
    thermal.ssd = temperatures.ssd;

    // One value per sensor name, the highest, in the order the names first appear.
    std::vector<SensorReading> kept;
    QHash<QString, std::size_t> positions;
    for (const SensorReading& sensor : sensors) {
        if (!Temperatures::isPlausible(sensor.celsius))
            continue;
        if (const auto known = positions.constFind(sensor.name); known != positions.cend()) {
            kept[*known].celsius = std::max(kept[*known].celsius, sensor.celsius);
        } else {
            positions.insert(sensor.name, kept.size());
            kept.push_back(sensor);
        }
    }

    for (const QStringList& group : Temperatures::SensorNames::chip) {
        std::vector<double> chip;
        for (const SensorReading& sensor : kept) {
            if (Temperatures::SensorNames::matches(sensor.name, group))
                chip.push_back(sensor.celsius);
        }
        if (chip.empty())
            continue;
        const auto [coolest, hottest] = std::minmax_element(chip.cbegin(), chip.cend());
        thermal.chipHottest = roundedTo(*hottest, 10);
        thermal.chipCoolest = roundedTo(*coolest, 10);
        thermal.chipAverage = roundedTo(std::accumulate(chip.cbegin(), chip.cend(), 0.0) / chip.size(), 10);
        thermal.chipSensors = static_cast<std::int64_t>(chip.size());
        break;
    }

    if (pressure)
        thermal.pressure = toString(*pressure);
    return thermal;
}

void to_json(nlohmann::json& json, const SystemStats::Memory& memory)
{
    json = {{"total", memory.total},         {"used", memory.used},   {"app", memory.app},
            {"wired", memory.wired},         {"compressed", memory.compressed},
            {"cached", memory.cached},       {"swapUsed", memory.swapUsed},
            {"swapTotal", memory.swapTotal}};
    Coding::putIfPresent(json, "pressure", memory.pressure);
}

void from_json(const nlohmann::json& json, SystemStats::Memory& memory)
{
    memory.total = Coding::required<decltype(memory.total)>(json, "total");
    memory.used = Coding::required<decltype(memory.used)>(json, "used");
    memory.app = Coding::required<decltype(memory.app)>(json, "app");
    memory.wired = Coding::required<decltype(memory.wired)>(json, "wired");
    memory.compressed = Coding::required<decltype(memory.compressed)>(json, "compressed");
    memory.cached = Coding::required<decltype(memory.cached)>(json, "cached");
    memory.swapUsed = Coding::required<decltype(memory.swapUsed)>(json, "swapUsed");
    memory.swapTotal = Coding::required<decltype(memory.swapTotal)>(json, "swapTotal");
    memory.pressure = Coding::optional<QString>(json, "pressure");
}

void to_json(nlohmann::json& json, const SystemStats::Totals& totals)
{
    json = {{"networkIn", totals.networkIn}, {"networkOut", totals.networkOut}};
    Coding::putIfPresent(json, "diskRead", totals.diskRead);
    Coding::putIfPresent(json, "diskWritten", totals.diskWritten);
}

void from_json(const nlohmann::json& json, SystemStats::Totals& totals)
{
    totals.diskRead = Coding::optional<std::uint64_t>(json, "diskRead");
    totals.diskWritten = Coding::optional<std::uint64_t>(json, "diskWritten");
    totals.networkIn = Coding::required<decltype(totals.networkIn)>(json, "networkIn");
    totals.networkOut = Coding::required<decltype(totals.networkOut)>(json, "networkOut");
}

void to_json(nlohmann::json& json, const SystemStats::Transfer& transfer)
{
    json = {{"networkIn", transfer.networkIn}, {"networkOut", transfer.networkOut}};
    Coding::putIfPresent(json, "diskRead", transfer.diskRead);
    Coding::putIfPresent(json, "diskWrite", transfer.diskWrite);
}

void from_json(const nlohmann::json& json, SystemStats::Transfer& transfer)
{
    transfer.diskRead = Coding::optional<double>(json, "diskRead");
    transfer.diskWrite = Coding::optional<double>(json, "diskWrite");
    transfer.networkIn = Coding::required<decltype(transfer.networkIn)>(json, "networkIn");
    transfer.networkOut = Coding::required<decltype(transfer.networkOut)>(json, "networkOut");
}

void to_json(nlohmann::json& json, const SystemStats::Thermal& thermal)
{
    json = {{"chipSensors", thermal.chipSensors}};
    Coding::putIfPresent(json, "battery", thermal.battery);
    Coding::putIfPresent(json, "ssd", thermal.ssd);
    Coding::putIfPresent(json, "chipHottest", thermal.chipHottest);
    Coding::putIfPresent(json, "chipAverage", thermal.chipAverage);
    Coding::putIfPresent(json, "chipCoolest", thermal.chipCoolest);
    Coding::putIfPresent(json, "pressure", thermal.pressure);
}

void from_json(const nlohmann::json& json, SystemStats::Thermal& thermal)
{
    thermal.battery = Coding::optional<double>(json, "battery");
    thermal.ssd = Coding::optional<double>(json, "ssd");
    thermal.chipHottest = Coding::optional<double>(json, "chipHottest");
    thermal.chipAverage = Coding::optional<double>(json, "chipAverage");
    thermal.chipCoolest = Coding::optional<double>(json, "chipCoolest");
    thermal.chipSensors = Coding::required<decltype(thermal.chipSensors)>(json, "chipSensors");
    thermal.pressure = Coding::optional<QString>(json, "pressure");
}

void to_json(nlohmann::json& json, const SystemStats& stats)
{
    json = {{"thermal", stats.thermal}, {"fans", stats.fans}};
    Coding::putIfPresent(json, "cpu", stats.cpu);
    Coding::putIfPresent(json, "gpu", stats.gpu);
    Coding::putIfPresent(json, "memory", stats.memory);
    Coding::putIfPresent(json, "storage", stats.storage);
    Coding::putIfPresent(json, "transfer", stats.transfer);
    Coding::putIfPresent(json, "uptime", stats.uptime);
    Coding::putIfPresent(json, "memoryDetail", stats.memoryDetail);
    Coding::putIfPresent(json, "totals", stats.totals);
    Coding::putIfPresent(json, "processes", stats.processes);
}

void from_json(const nlohmann::json& json, SystemStats& stats)
{
    stats.cpu = Coding::optional<SystemStats::CPU>(json, "cpu");
    stats.gpu = Coding::optional<double>(json, "gpu");
    stats.memory = Coding::optional<SystemStats::Memory>(json, "memory");
    stats.thermal = Coding::required<decltype(stats.thermal)>(json, "thermal");
    stats.fans = Coding::required<decltype(stats.fans)>(json, "fans");
    stats.storage = Coding::optional<SystemStats::Storage>(json, "storage");
    stats.transfer = Coding::optional<SystemStats::Transfer>(json, "transfer");
    stats.uptime = Coding::optional<std::int64_t>(json, "uptime");
    stats.memoryDetail = Coding::optional<SystemStats::MemoryDetail>(json, "memoryDetail");
    stats.totals = Coding::optional<SystemStats::Totals>(json, "totals");
    stats.processes = Coding::optional<std::int64_t>(json, "processes");
}

} // namespace quillmere
