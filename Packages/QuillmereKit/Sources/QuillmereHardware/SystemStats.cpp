/*
 * Derives the processor and thermal figures for a SystemStats sample. CPU::from compares two tick
 * samples processor by processor and sums them into overall shares. Thermal::from filters named
 * temperature readings, keeps the highest value for each name, and summarises the first chip group
 * that has any. Neither keeps state between calls.
 */
#include "QuillmereHardware/SystemStats.h"

#include "QuillmereHardware/DecimalRounding.h"

#include <QHash>

#include <algorithm>
#include <numeric>

namespace quillmere {
namespace {

// A ratio as a percentage with one decimal, capped at 100.
double percent(double ratio)
{
    // Written as not-greater-than, so a NaN ratio also gives 0. A ratio of 0.4567 gives 45.7, and
    // 1.2 is capped to 100.
    if (!(ratio > 0))
        return 0;
    return roundedTo(std::min(ratio, 1.0) * 100, 10);
}

std::uint64_t delta(std::uint64_t previous, std::uint64_t current)
{
    // Unsigned subtraction would wrap to a huge value when a counter drops, so a decrease gives 0
    // instead.
    return current < previous ? 0 : current - previous;
}

} // namespace

std::optional<SystemStats::CPU> SystemStats::CPU::from(const std::vector<CPUTicks>& previous,
                                                       const std::vector<CPUTicks>& current,
                                                       const std::vector<CoreGroup>& groups,
                                                       const std::vector<double>& load)
{
    // An empty previous sample, as on the first read, differs in length from any non-empty current
    // one and gives none.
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
        // Example: user 30, nice 10, system 20 and idle 140 ticks give 60 busy out of 200, so
        // 30.0. A processor with no elapsed ticks reads 0.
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
    // Groups are kept only when they account for every processor, e.g. counts 4 and 4 for eight
    // processors; otherwise groups stays empty.
    if (grouped == static_cast<std::int64_t>(cpu.cores.size()))
        cpu.groups = groups;
    for (const double average : load)
        cpu.load.push_back(roundedTo(average, 100));
    return cpu;
}

SystemStats::Thermal SystemStats::Thermal::from(const std::vector<SensorReading>& sensors,
                                                std::optional<ThermalPressure> pressure)
{
    // Battery and SSD are derived from every reading, before the plausibility filter and name
    // merging below.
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
            // A repeated name keeps its first position but takes the highest value, so readings of
            // 55 and 61 for one name leave 61.
            kept[*known].celsius = std::max(kept[*known].celsius, sensor.celsius);
        } else {
            positions.insert(sensor.name, kept.size());
            kept.push_back(sensor);
        }
    }

    // Groups are tried in their listed order, and the loop stops at the first one that matches any
    // kept reading.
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
        // chipSensors counts the distinct names behind the figures, not the raw readings.
        thermal.chipSensors = static_cast<std::int64_t>(chip.size());
        break;
    }

    if (pressure)
        thermal.pressure = toString(*pressure);
    return thermal;
}

} // namespace quillmere
