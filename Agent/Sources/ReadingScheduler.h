#pragma once

#include "QuillmereRecording/Recorder.h"

#include <QObject>
#include <QThread>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace quillmere {

class BootClockBeat;
class BootClockTimer;
class Watchdog;

// The pause in which requests merge, and the timer's interval.
struct ReadingTiming {
    double pauseSeconds = 0.4;
    double intervalSeconds = 60;
};

// Decides when the agent takes a reading: every 60 seconds on the boot clock
// and whenever something asks. A request only marks a reading as wanted; a
// drain loop turns wanted readings into recorder steps, each after a short
// pause in which further requests merge into the same reading. The timer's
// own reading needs no such pause, so that its step wakes the machine once,
// not twice: it starts at once, or merges into a step already under way.
// Every attempt, successful or not, stamps the watchdog. With a beat, the
// timer keeps it: its times are the timer's, for other timers to wake with.
//
// The scheduler works on a thread of its own; request() may be called from any
// thread and never waits for a reading.
class ReadingScheduler : public QObject {
    Q_OBJECT
public:
    using Saved = std::function<void(const Recorder::Outcome&)>;
    // One recorder step at the given time: the step calls saved once its
    // transaction has committed, then finishes its follow-ups. Throws when it fails.
    using RecordStep = std::function<Recorder::Outcome(double at, const Saved& saved)>;
    using Clock = std::function<double()>;

    using Timing = ReadingTiming;

    // How long the agent's history connection waits for another program's
    // write: most of a minute, so that a step waits out the application
    // migrating an older history (seconds for a year of it) rather than
    // losing its reading, and still ends before the next tick.
    static constexpr std::chrono::milliseconds writeWait {50'000};

    // recorded is handed to every step; completed runs with the final outcome
    // of every step that succeeded; wallClock gives the time of each step.
    ReadingScheduler(RecordStep record, Watchdog& watchdog, Saved recorded, Saved completed, Clock wallClock,
                     Timing timing = {}, std::shared_ptr<BootClockBeat> beat = nullptr);
    ~ReadingScheduler() override;

    // Marks a reading as wanted; starts the drain loop when none runs.
    void request();
    // Starts the 60-second timer: the first reading is asked for at once.
    void startTimer();

    // The timer's next planned time after a tick planned for next fired at
    // now: the fixed grid while it keeps up, else a new grid from now (missed
    // ticks are not made up).
    static double nextTick(double next, double now, double interval);

    // What a tick does: when its reading starts, and when the next tick comes.
    struct TickPlan {
        double wait = 0; // seconds before the tick's reading starts
        double next = 0; // the next tick, on the boot clock
    };
    // The plan of a tick planned for next that fired at now (boot clock) while
    // the wall clock read wallNow; lastStored is the time of the latest reading
    // a step stored. Readings are kept by whole wall-clock seconds, 60 of them
    // apart: a tick on a second's edge would read one minute in the second
    // before it and the next in the second after, 59 s apart, and that reading
    // would not be kept. So each next tick is placed half a second into a
    // wall-clock second, within a quarter second before and three quarters
    // after its place on the grid, which follows the wall clock as it is
    // slewed or set. A tick that still falls in the last second before a
    // minute since the stored reading (the wall clock was set back since the
    // last tick) waits for that second to pass, and the grid starts again
    // from its reading.
    static TickPlan planTick(double next, double now, double wallNow, std::optional<std::int64_t> lastStored,
                             double interval);

private:
    void requestHere();
    void drainStep();
    void tick();

    RecordStep m_record;
    Watchdog& m_watchdog;
    Saved m_recorded;
    Saved m_completed;
    Clock m_wallClock;
    Timing m_timing;
    std::shared_ptr<BootClockBeat> m_beat;
    bool m_pending = false;
    bool m_running = false;
    // The time of the latest reading a step stored, and whether a clock set
    // back behind it has been told: once until a reading is stored again.
    std::optional<std::int64_t> m_lastStored;
    bool m_toldClockBehind = false;
    double m_next = 0;
    QThread m_thread;
    // Both live on m_thread.
    BootClockTimer* m_pause = nullptr;
    BootClockTimer* m_ticker = nullptr;
};

} // namespace quillmere
