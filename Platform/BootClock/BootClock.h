#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

namespace quillmere {

class BootClockBeat;

// A clock that keeps counting while the machine sleeps (CLOCK_BOOTTIME), in
// seconds. Qt's timers stand still during sleep; the agent's waits must not.
namespace BootClock {
double now();
// How long the machine has slept since it booted: the boot clock less the
// monotonic clock, which stands still in sleep. Grows by exactly each sleep.
double timeAsleep();
} // namespace BootClock

// A one-shot timer on the boot clock, firing on the thread it lives on: a
// deadline that passed during sleep fires at once on waking.
class BootClockTimer : public QObject {
    Q_OBJECT
public:
    explicit BootClockTimer(QObject* parent = nullptr);
    ~BootClockTimer() override;

    // Fires once the boot clock reaches deadline (replacing any earlier one).
    void startAt(double deadline);
    void startAfter(double seconds) { startAt(BootClock::now() + seconds); }
    // Fires at the beat's next time after now.
    void startOnBeat(const BootClockBeat& beat);
    void stop();
    bool isActive() const { return m_active; }

signals:
    void fired();

private:
    void expired();

    int m_descriptor = -1;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_active = false;
};

} // namespace quillmere
