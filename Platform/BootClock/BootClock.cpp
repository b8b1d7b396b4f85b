#include "Platform/BootClock/BootClock.h"
#include "Platform/BootClock/BootClockBeat.h"

#include <QSocketNotifier>

#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <stdexcept>

namespace quillmere {

namespace {

timespec timespecOf(double seconds)
{
    seconds = std::max(seconds, 0.0);
    const double whole = std::floor(seconds);
    timespec value {};
    value.tv_sec = static_cast<time_t>(whole);
    value.tv_nsec = static_cast<long>((seconds - whole) * 1e9);
    return value;
}

} // namespace

double BootClock::now()
{
    timespec now {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double BootClock::timeAsleep()
{
    // A sleep between the two reads leaves the figure as it was before that
    // sleep: the boot clock was read first, and the monotonic clock skips it.
    timespec boot {};
    timespec monotonic {};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    clock_gettime(CLOCK_MONOTONIC, &monotonic);
    const double difference = double(boot.tv_sec - monotonic.tv_sec) + double(boot.tv_nsec - monotonic.tv_nsec) / 1e9;
    return std::max(difference, 0.0);
}

BootClockTimer::BootClockTimer(QObject* parent)
    : QObject(parent)
    , m_descriptor(::timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC | TFD_NONBLOCK))
{
    if (m_descriptor < 0)
        throw std::runtime_error("Cannot create a boot-clock timer");
    m_notifier = std::make_unique<QSocketNotifier>(m_descriptor, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &BootClockTimer::expired);
}

BootClockTimer::~BootClockTimer()
{
    m_notifier.reset();
    ::close(m_descriptor);
}

void BootClockTimer::startAt(double deadline)
{
    itimerspec setting {};
    setting.it_value = timespecOf(deadline);
    // A zero value would disarm the timer: a deadline at or before the clock's
    // start still has to fire.
    if (setting.it_value.tv_sec == 0 && setting.it_value.tv_nsec == 0)
        setting.it_value.tv_nsec = 1;
    ::timerfd_settime(m_descriptor, TFD_TIMER_ABSTIME, &setting, nullptr);
    m_active = true;
}

void BootClockTimer::startOnBeat(const BootClockBeat& beat)
{
    startAt(beat.next(BootClock::now()));
}

void BootClockTimer::stop()
{
    const itimerspec disarmed {};
    ::timerfd_settime(m_descriptor, TFD_TIMER_ABSTIME, &disarmed, nullptr);
    m_active = false;
}

void BootClockTimer::expired()
{
    std::uint64_t expirations = 0;
    if (::read(m_descriptor, &expirations, sizeof expirations) != sizeof expirations || !m_active)
        return;
    m_active = false;
    emit fired();
}

} // namespace quillmere
