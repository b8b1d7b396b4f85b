#include "QuillmereHardware/SystemStats.h"

#include "QuillmereHardware/DecimalRounding.h"
#include "QuillmereHardware/HardwareJson.h"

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

void to_json(nlohmann::json& json, const SystemStats::CoreGroup& group)
{
    json = {{"name", group.name.toStdString()}, {"count", group.count}};
}

void from_json(const nlohmann::json& json, SystemStats::CoreGroup& group)
{
    group.name = QString::fromStdString(json.at("name").get<std::string>());
    json.at("count").get_to(group.count);
}

void to_json(nlohmann::json& json, const SystemStats::CPU& cpu)
{
    json = {{"usage", cpu.usage}, {"user", cpu.user},     {"system", cpu.system},
            {"cores", cpu.cores}, {"groups", cpu.groups}, {"load", cpu.load}};
}

void from_json(const nlohmann::json& json, SystemStats::CPU& cpu)
{
    json.at("usage").get_to(cpu.usage);
    json.at("user").get_to(cpu.user);
    json.at("system").get_to(cpu.system);
    json.at("cores").get_to(cpu.cores);
    json.at("groups").get_to(cpu.groups);
    json.at("load").get_to(cpu.load);
}

void to_json(nlohmann::json& json, const SystemStats::Memory& memory)
{
    json = {{"total", memory.total},         {"used", memory.used},   {"app", memory.app},
            {"wired", memory.wired},         {"compressed", memory.compressed},
            {"cached", memory.cached},       {"swapUsed", memory.swapUsed},
            {"swapTotal", memory.swapTotal}};
    HardwareJson::putIfPresent(json, "pressure", memory.pressure);
}

void from_json(const nlohmann::json& json, SystemStats::Memory& memory)
{
    json.at("total").get_to(memory.total);
    json.at("used").get_to(memory.used);
    json.at("app").get_to(memory.app);
    json.at("wired").get_to(memory.wired);
    json.at("compressed").get_to(memory.compressed);
    json.at("cached").get_to(memory.cached);
    json.at("swapUsed").get_to(memory.swapUsed);
    json.at("swapTotal").get_to(memory.swapTotal);
    memory.pressure = HardwareJson::optional<QString>(json, "pressure");
}

void to_json(nlohmann::json& json, const SystemStats::Totals& totals)
{
    json = {{"networkIn", totals.networkIn}, {"networkOut", totals.networkOut}};
    HardwareJson::putIfPresent(json, "diskRead", totals.diskRead);
    HardwareJson::putIfPresent(json, "diskWritten", totals.diskWritten);
}

void from_json(const nlohmann::json& json, SystemStats::Totals& totals)
{
    totals.diskRead = HardwareJson::optional<std::uint64_t>(json, "diskRead");
    totals.diskWritten = HardwareJson::optional<std::uint64_t>(json, "diskWritten");
    json.at("networkIn").get_to(totals.networkIn);
    json.at("networkOut").get_to(totals.networkOut);
}

void to_json(nlohmann::json& json, const SystemStats::Transfer& transfer)
{
    json = {{"networkIn", transfer.networkIn}, {"networkOut", transfer.networkOut}};
    HardwareJson::putIfPresent(json, "diskRead", transfer.diskRead);
    HardwareJson::putIfPresent(json, "diskWrite", transfer.diskWrite);
}

void from_json(const nlohmann::json& json, SystemStats::Transfer& transfer)
{
    transfer.diskRead = HardwareJson::optional<double>(json, "diskRead");
    transfer.diskWrite = HardwareJson::optional<double>(json, "diskWrite");
    json.at("networkIn").get_to(transfer.networkIn);
    json.at("networkOut").get_to(transfer.networkOut);
}

void to_json(nlohmann::json& json, const SystemStats::Thermal& thermal)
{
    json = {{"chipSensors", thermal.chipSensors}};
    HardwareJson::putIfPresent(json, "battery", thermal.battery);
    HardwareJson::putIfPresent(json, "ssd", thermal.ssd);
    HardwareJson::putIfPresent(json, "chipHottest", thermal.chipHottest);
    HardwareJson::putIfPresent(json, "chipAverage", thermal.chipAverage);
    HardwareJson::putIfPresent(json, "chipCoolest", thermal.chipCoolest);
    HardwareJson::putIfPresent(json, "pressure", thermal.pressure);
}

void from_json(const nlohmann::json& json, SystemStats::Thermal& thermal)
{
    thermal.battery = HardwareJson::optional<double>(json, "battery");
    thermal.ssd = HardwareJson::optional<double>(json, "ssd");
    thermal.chipHottest = HardwareJson::optional<double>(json, "chipHottest");
    thermal.chipAverage = HardwareJson::optional<double>(json, "chipAverage");
    thermal.chipCoolest = HardwareJson::optional<double>(json, "chipCoolest");
    json.at("chipSensors").get_to(thermal.chipSensors);
    thermal.pressure = HardwareJson::optional<QString>(json, "pressure");
}

void to_json(nlohmann::json& json, const SystemStats& stats)
{
    json = {{"thermal", stats.thermal}, {"fans", stats.fans}};
    HardwareJson::putIfPresent(json, "cpu", stats.cpu);
    HardwareJson::putIfPresent(json, "gpu", stats.gpu);
    HardwareJson::putIfPresent(json, "memory", stats.memory);
    HardwareJson::putIfPresent(json, "storage", stats.storage);
    HardwareJson::putIfPresent(json, "transfer", stats.transfer);
    HardwareJson::putIfPresent(json, "uptime", stats.uptime);
    HardwareJson::putIfPresent(json, "memoryDetail", stats.memoryDetail);
    HardwareJson::putIfPresent(json, "totals", stats.totals);
    HardwareJson::putIfPresent(json, "processes", stats.processes);
}

void from_json(const nlohmann::json& json, SystemStats& stats)
{
    stats.cpu = HardwareJson::optional<SystemStats::CPU>(json, "cpu");
    stats.gpu = HardwareJson::optional<double>(json, "gpu");
    stats.memory = HardwareJson::optional<SystemStats::Memory>(json, "memory");
    json.at("thermal").get_to(stats.thermal);
    json.at("fans").get_to(stats.fans);
    stats.storage = HardwareJson::optional<SystemStats::Storage>(json, "storage");
    stats.transfer = HardwareJson::optional<SystemStats::Transfer>(json, "transfer");
    stats.uptime = HardwareJson::optional<std::int64_t>(json, "uptime");
    stats.memoryDetail = HardwareJson::optional<SystemStats::MemoryDetail>(json, "memoryDetail");
    stats.totals = HardwareJson::optional<SystemStats::Totals>(json, "totals");
    stats.processes = HardwareJson::optional<std::int64_t>(json, "processes");
}

} // namespace quillmere
