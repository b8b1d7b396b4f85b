#include "Platform/BootClock/BootClockBeat.h"

#include <cmath>

namespace quillmere {

BootClockBeat::BootClockBeat(double intervalSeconds)
    : m_interval(intervalSeconds)
    , m_anchor(0)
{
}

void BootClockBeat::setAnchor(double at)
{
    m_anchor = at;
    m_anchored = true;
}

double BootClockBeat::next(double now) const
{
    if (!m_anchored)
        return now + m_interval;
    const double anchor = m_anchor;
    // Counted from the anchor, so that every follower lands on the very same
    // times, whenever it arms itself.
    double beat = anchor + std::floor((now - anchor) / m_interval) * m_interval;
    while (beat <= now)
        beat += m_interval;
    return beat;
}

} // namespace quillmere
