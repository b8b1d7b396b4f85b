/*
 * Keeps only the crash times of the last 60 seconds. With the default 1000 ms, a first crash waits
 * 1000 ms, a second waits 2000 ms, and a third gives up.
 */
#include "RendererRestarts.h"

namespace quillmere {

std::optional<int> RendererRestarts::crashed(double now)
{
    if (m_gaveUp)
        return std::nullopt;
    while (!m_recent.empty() && now - m_recent.front() >= windowSeconds)
        m_recent.pop_front();
    m_recent.push_back(now);
    if (int(m_recent.size()) >= limit) {
        m_gaveUp = true;
        return std::nullopt;
    }
    return m_firstDelay << (m_recent.size() - 1);
}

} // namespace quillmere
