#pragma once

#include <QThread>

#include <functional>
#include <memory>
#include <mutex>

namespace quillmere {

class BootClockBeat;

// Ends the agent when no reading attempt has finished for more than ten
// minutes of awake time, so that the service manager starts a fresh process.
// The reading scheduler stamps it after every attempt; a timer on the
// watchdog's own thread compares the last stamp with the present once a minute:
// on the steps' beat when given one, so that it wakes the machine with them
// rather than at a moment of its own, and goes on beating when they stop.
class Watchdog {
public:
    // Seconds of awake time: a clock that stands still while the machine sleeps.
    using Uptime = std::function<double()>;
    // Ends the process with the given status; never returns in the agent.
    using Exit = std::function<void(int status)>;

    static constexpr double limitSeconds = 600;
    static constexpr int checkIntervalMs = 60'000;
    static constexpr int exitStatus = 2;

    // The system's uptime as CLOCK_MONOTONIC counts it.
    static double systemUptime();

    // With a beat, checks at its times; else every intervalMs.
    explicit Watchdog(Uptime uptime = systemUptime, Exit exit = {}, int intervalMs = checkIntervalMs,
                      std::shared_ptr<const BootClockBeat> beat = nullptr);
    ~Watchdog();

    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    // A reading attempt finished, successfully or not.
    void recordProgress();

    // What the timer runs: exits when the last progress lies strictly more
    // than the limit in the past.
    void check();

private:
    Uptime m_uptime;
    Exit m_exit;
    std::mutex m_lock;
    double m_lastProgress;
    std::unique_ptr<QThread> m_thread;
};

} // namespace quillmere
