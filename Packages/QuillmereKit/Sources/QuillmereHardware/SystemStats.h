#pragma once

#include "QuillmereHardware/Temperatures.h"
#include "QuillmereHardware/ThermalPressure.h"

#include "QuillmereCore/Coding.h"

#include "Platform/HostStatistics/HostStatistics.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmere {

// One processor's tick counters since boot, as the host gives them.
using CPUTicks = ProcessorTicks;

// The page counts the memory summary is derived from.
struct MemoryPages {
    std::uint64_t anonymous = 0;
    std::uint64_t purgeable = 0;
    std::uint64_t external = 0;
    std::uint64_t wired = 0;
    std::uint64_t compressor = 0;
    friend bool operator==(const MemoryPages&, const MemoryPages&) = default;
};

// One sample of the machine's live figures. Nothing in it is localised.
struct SystemStats {
    // A core group: a performance level and its logical processors.
    struct CoreGroup {
        QString name;
        std::int64_t count = 0;
        friend bool operator==(const CoreGroup&, const CoreGroup&) = default;
    };

    // Processor use since the previous sample, percentages with one decimal.
    struct CPU {
        double usage = 0;  // user, nice and system time
        double user = 0;   // user and nice time
        double system = 0;
        std::vector<double> cores; // each processor's busy percent, in processor order
        std::vector<CoreGroup> groups; // empty unless their counts add up to the processors
        std::vector<double> load; // 1-, 5- and 15-minute load averages, two decimals; or empty

        // The figures between two tick samples (one entry per processor); none
        // when there is no current sample, the samples differ in length, or no
        // tick elapsed. A counter that went backwards counts as not moving.
        static std::optional<CPU> from(const std::vector<CPUTicks>& previous, const std::vector<CPUTicks>& current,
                                       const std::vector<CoreGroup>& groups, const std::vector<double>& load);

        friend bool operator==(const CPU&, const CPU&) = default;
    };

    // Memory in bytes.
    struct Memory {
        std::uint64_t total = 0;
        std::uint64_t used = 0; // app, wired and compressed; never above total
        std::uint64_t app = 0;  // anonymous memory that is not purgeable
        std::uint64_t wired = 0;
        std::uint64_t compressed = 0;
        std::uint64_t cached = 0; // file-backed and purgeable
        std::uint64_t swapUsed = 0;
        std::uint64_t swapTotal = 0;
        std::optional<QString> pressure; // "normal", "warning" or "critical"
        friend bool operator==(const Memory&, const Memory&) = default;
    };

    // Finer memory figures in bytes; the last four cumulative since boot.
    struct MemoryDetail {
        std::uint64_t free = 0;
        std::uint64_t active = 0;
        std::uint64_t inactive = 0;
        std::uint64_t purgeable = 0;
        std::uint64_t fileBacked = 0;
        std::uint64_t compressedOriginal = 0;
        std::uint64_t pageIns = 0;
        std::uint64_t pageOuts = 0;
        std::uint64_t swapIns = 0;
        std::uint64_t swapOuts = 0;
        friend bool operator==(const MemoryDetail&, const MemoryDetail&) = default;
    };

    // Cumulative disk and network byte counters; the disk counters are absent
    // on a machine whose disks cannot be read, the network counters on one
    // whose interface list cannot be read.
    struct Totals {
        std::optional<std::uint64_t> diskRead;
        std::optional<std::uint64_t> diskWritten;
        std::optional<std::uint64_t> networkIn;
        std::optional<std::uint64_t> networkOut;
        friend bool operator==(const Totals&, const Totals&) = default;
    };

    // Temperatures in degrees Celsius and the thermal pressure.
    struct Thermal {
        std::optional<double> battery;
        std::optional<double> ssd;
        std::optional<double> chipHottest; // one decimal
        std::optional<double> chipAverage; // one decimal
        std::optional<double> chipCoolest; // one decimal
        std::int64_t chipSensors = 0;      // sensors behind the chip figures
        std::optional<QString> pressure;   // the thermal-pressure word

        // The figures from named readings: battery and SSD as Temperatures
        // derives them, the chip figures from the first chip group with a
        // reading (one value per sensor name, the highest; readings outside 0
        // to below 130 degrees left out).
        static Thermal from(const std::vector<SensorReading>& sensors, std::optional<ThermalPressure> pressure);

        friend bool operator==(const Thermal&, const Thermal&) = default;
    };

    // A fan's actual, minimum and maximum speed in revolutions per minute,
    // whole numbers.
    struct Fan {
        double rpm = 0;
        double min = 0;
        double max = 0;
        friend bool operator==(const Fan&, const Fan&) = default;
    };

    // Bytes per second since the previous sample, whole numbers; a rate is
    // absent when either sample lacks its counter.
    struct Transfer {
        std::optional<double> diskRead;
        std::optional<double> diskWrite;
        std::optional<double> networkIn;
        std::optional<double> networkOut;
        friend bool operator==(const Transfer&, const Transfer&) = default;
    };

    // The startup volume's capacity in bytes.
    struct Storage {
        std::int64_t total = 0;
        std::int64_t available = 0; // available for important use
        friend bool operator==(const Storage&, const Storage&) = default;
    };

    std::optional<CPU> cpu;
    std::optional<double> gpu; // percent, 0 to 100
    std::optional<Memory> memory;
    Thermal thermal;
    std::vector<Fan> fans;
    std::optional<Storage> storage;
    std::optional<Transfer> transfer;
    std::optional<std::int64_t> uptime; // whole seconds since boot
    std::optional<MemoryDetail> memoryDetail;
    std::optional<Totals> totals;
    std::optional<std::int64_t> processes;

    friend bool operator==(const SystemStats&, const SystemStats&) = default;
};

// The records are coded with their property names as keys; absent optional
// values are left out, and decoding requires every other key.
QUILLMERE_CODED_FIELDS(SystemStats::CoreGroup, name, count)
QUILLMERE_CODED_FIELDS(SystemStats::CPU, usage, user, system, cores, groups, load)
QUILLMERE_CODED_FIELDS(SystemStats::Memory, total, used, app, wired, compressed, cached, swapUsed, swapTotal, pressure)
QUILLMERE_CODED_FIELDS(SystemStats::MemoryDetail, free, active, inactive, purgeable, fileBacked, compressedOriginal,
                       pageIns, pageOuts, swapIns, swapOuts)
QUILLMERE_CODED_FIELDS(SystemStats::Totals, diskRead, diskWritten, networkIn, networkOut)
QUILLMERE_CODED_FIELDS(SystemStats::Thermal, battery, ssd, chipHottest, chipAverage, chipCoolest, chipSensors, pressure)
QUILLMERE_CODED_FIELDS(SystemStats::Fan, rpm, min, max)
QUILLMERE_CODED_FIELDS(SystemStats::Transfer, diskRead, diskWrite, networkIn, networkOut)
QUILLMERE_CODED_FIELDS(SystemStats::Storage, total, available)
QUILLMERE_CODED_FIELDS(SystemStats, cpu, gpu, memory, thermal, fans, storage, transfer, uptime, memoryDetail, totals,
                       processes)

} // namespace quillmere
