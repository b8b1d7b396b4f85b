#pragma once

#include "QuillmereStorage/BatteryStore.h"

#include <cstdint>
#include <random>

namespace quillmere::bench {

// What a generated history holds, by table.
struct HistorySummary {
    std::int64_t readings = 0;
    std::int64_t sessions = 0;
    std::int64_t powerEvents = 0;
    std::int64_t healthChecks = 0;
    std::int64_t sweeps = 0;
    std::int64_t appSamples = 0;
};

// Writes a synthetic history of a laptop into a store, through the store's own
// operations, at the rates a real one produces: a reading a minute while awake
// plus one at each change of charge; 10 to 60 sessions a day, the night's dark
// wakes among them; 20 to 200 power events a day; a health check a day; and,
// over the last 90 days only (older ones are cleaned up), an app sweep a
// minute while awake with 15 to 60 apps. The same seed writes the same
// history. Every session is closed, the last one ending at least half an hour
// before `end`. One transaction a day.
class HistoryGenerator {
public:
    HistoryGenerator(BatteryStore& store, std::uint64_t seed);

    // The days before end (whole seconds since 1970); day boundaries fall at
    // end minus whole days.
    HistorySummary write(int days, std::int64_t end);

private:
    struct Stretch {
        std::int64_t start = 0;
        std::int64_t end = 0;
        bool darkWake = false;
    };

    void writeDay(std::int64_t dayStart, bool withSweeps);
    void writeStretch(const Stretch& stretch, PowerMode mode, bool withSweeps);
    void writeSweep(std::int64_t ts, PowerMode mode);
    void writePowerEvents(const std::vector<Stretch>& stretches);
    void writeHealthCheck(std::int64_t ts);
    std::int64_t between(std::int64_t low, std::int64_t high); // both included

    BatteryStore& m_store;
    std::mt19937_64 m_random;
    HistorySummary m_summary;
    std::int64_t m_charge = 80;
    double m_cycles = 0; // full discharges so far
    double m_health = 100;
    bool m_pluggedIn = false;
};

} // namespace quillmere::bench
