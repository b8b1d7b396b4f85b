#pragma once

#include "QuillmereHardware/BatterySource.h"
#include "QuillmereHardware/PowerLogEntry.h"

#include "Platform/SystemRoot/SystemRoot.h"

#include <QDBusConnection>
#include <QMutex>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillmere {

class SleepSignal;

// The agent's own record of a Linux machine's sleeps, which needs no right to
// read the system's journal: the login manager announces every sleep before
// and after it, the battery is read at both moments, and the time slept is
// what the clock that counts in sleep gained over the one that does not.
//
// Lives on the thread it was made on, which must run an event loop; take()
// may be called from any thread.
class SleepRecord {
public:
    // The clocks and counters it measures with; tests set their own.
    struct Clocks {
        std::function<double()> wall;       // seconds since 1970
        std::function<double()> timeAsleep; // seconds slept since the boot
        // Sleeps the kernel counted as failed (suspend_stats), none when it does not say.
        std::function<std::optional<std::int64_t>()> failedSleeps;

        static Clocks live(const SystemRoot& root);
    };

    SleepRecord(QDBusConnection systemBus, std::shared_ptr<const BatterySource> battery, Clocks clocks);
    ~SleepRecord();

    SleepRecord(const SleepRecord&) = delete;
    SleepRecord& operator=(const SleepRecord&) = delete;

    // Whether the login manager's announcements reach the record.
    bool isWatching() const;
    // When the record began (seconds since 1970): what came before is not in it.
    double since() const { return m_since; }

    // What was recorded since the last take.
    struct Taken {
        // In time order: a sleep and a wake for every sleep measured, each
        // with the battery's charge and power source of its moment (absent
        // when the battery could not be read).
        std::vector<PowerLogEntry> entries;
        // Whether a wake came whose sleep could not be measured (its start
        // was seen too late or never), so only the system's own log can tell of it.
        bool missedSleep = false;
    };
    Taken take();

private:
    struct Moment {
        double wall = 0;
        double asleep = 0;
        std::optional<std::int64_t> failed;
        std::optional<std::int64_t> charge;
        std::optional<bool> onBattery;
    };

    Moment now() const;
    void announced(bool starting);

    std::shared_ptr<const BatterySource> m_battery;
    Clocks m_clocks;
    double m_since = 0;
    std::optional<Moment> m_asleepFrom;
    mutable QMutex m_mutex;
    std::vector<PowerLogEntry> m_entries;
    bool m_missed = false;
    std::unique_ptr<SleepSignal> m_signal;
};

} // namespace quillmere
