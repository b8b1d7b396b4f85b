#pragma once

#include <atomic>

namespace quillmere {

// A beat on the boot clock, anchor + k × interval, for timers on several
// threads that should wake the machine together rather than each at its own
// moment: each arms itself for the beat's next time. The one that keeps the
// beat moves the anchor when it starts a new grid (after a sleep, or falling
// behind); the others follow it from their next arming. Thread-safe.
class BootClockBeat {
public:
    explicit BootClockBeat(double intervalSeconds);

    double interval() const { return m_interval; }

    // A time of the beat: the times after it follow every interval.
    void setAnchor(double at);
    // The first time of the beat strictly after now; before any anchor, one
    // interval after now.
    double next(double now) const;

private:
    const double m_interval;
    std::atomic<double> m_anchor;
    std::atomic<bool> m_anchored = false;
};

} // namespace quillmere
