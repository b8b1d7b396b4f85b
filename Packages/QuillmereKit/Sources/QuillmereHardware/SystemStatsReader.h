#pragma once

#include "QuillmereHardware/HIDTemperatureSource.h"
#include "QuillmereHardware/NotifyThermalPressure.h"
#include "QuillmereHardware/Registry.h"
#include "QuillmereHardware/SMCFans.h"
#include "QuillmereHardware/Sysctl.h"
#include "QuillmereHardware/SystemStats.h"
#include "QuillmereHardware/TransferTotals.h"

#include "Platform/HostStatistics/HostStatistics.h"
#include "Platform/KernelTime/KernelTimes.h"
#include "Platform/NetworkInterfaces/NetworkInterfaces.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillmere {

// Produces one SystemStats per read(). Processor use and transfer rates are
// differences against the previous read, and the startup volume's capacity is
// kept for 30 seconds. Keeps state without a lock: one owner reads from one
// thread at a time. The static operations hold no state.
class SystemStatsReader {
public:
    // The current time in seconds since 1970.
    using Clock = std::function<double()>;

    // What the reader reads through.
    struct Sources {
        SystemRoot root; // registry, kernel names, HID sensors, SMC, kernel times, disks
        std::shared_ptr<const HostStatistics> host;
        std::shared_ptr<const NetworkInterfaces> network;
        std::shared_ptr<NotificationCenter> notifications;
        Clock clock;

        // The stand-ins of the machine under root, read with the system clock.
        static Sources of(const SystemRoot& root);
    };

    // Creates the sources and reads the core groups; never fails.
    explicit SystemStatsReader(Sources sources);

    SystemStatsReader(const SystemStatsReader&) = delete;
    SystemStatsReader& operator=(const SystemStatsReader&) = delete;

    // Never fails: every figure that cannot be read is absent. The first read
    // has neither processor figures nor rates.
    SystemStats read();

    // Memory figures; absent when the statistics or the memory size cannot be read.
    static std::optional<SystemStats::Memory> memory(const HostStatistics& host, const Sysctl& sysctl);
    static std::optional<SystemStats::MemoryDetail> memoryDetail(const HostStatistics& host);
    // The startup volume's capacity, read afresh.
    static std::optional<SystemStats::Storage> readStorage(const HostStatistics& host);

    // Rates are only taken over more than this many seconds.
    static constexpr double minimumRateInterval = 0.2;
    // How long a capacity reading is kept.
    static constexpr double storageLifetime = 30;
    // More kinds of core than a processor can have: such a count gives no core groups.
    static constexpr std::int64_t maximumPerformanceLevels = 8;

private:
    template<typename Value>
    struct Stamped {
        Value value;
        double at = 0;
    };

    std::optional<SystemStats::Storage> cachedStorage();
    std::vector<CPUTicks> cpuTicks() const;
    std::vector<double> loadAverage() const;
    std::optional<double> gpuUtilization() const;
    std::optional<std::int64_t> uptime() const;
    static std::vector<SystemStats::CoreGroup> coreGroups(const Sysctl& sysctl);

    Sources m_sources;
    Registry m_registry;
    Sysctl m_sysctl;
    KernelTimes m_times;
    ProcDiskStatistics m_disks; // a Linux machine's; a Mac's are in its registry

    HIDTemperatureSource m_temperatures;
    NotifyThermalPressure m_thermalPressure;
    SMCFans m_fans;
    std::vector<CPUTicks> m_previousTicks;
    std::optional<Stamped<std::optional<SystemStats::Storage>>> m_storage;
    std::optional<Stamped<TransferTotals>> m_previousTransfer;
    std::vector<SystemStats::CoreGroup> m_coreGroups;
};

} // namespace quillmere
