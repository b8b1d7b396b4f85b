#pragma once

#include <QString>

#include <deque>
#include <optional>

namespace quillmere {

// When to load the dashboard's page again after its renderer ended. A page
// that crashes its renderer every time it loads would otherwise be reloaded
// without end: each crash waits twice as long as the one before, and the
// third within a minute ends the reloading for the window's life.
class RendererRestarts {
public:
    static constexpr int limit = 3;
    static constexpr double windowSeconds = 60;
    static constexpr int firstDelayMilliseconds = 1000;

    // Shown in place of the page once the reloading ended; in English only,
    // as the dashboard's other failure texts.
    static inline const QString failureText = QStringLiteral(
        "The dashboard page stopped working three times within a minute. Close this window and open it again to retry.");

    explicit RendererRestarts(int firstDelay = firstDelayMilliseconds)
        : m_firstDelay(firstDelay)
    {
    }

    // Notes a crash at `now` (seconds); the milliseconds to wait before the
    // reload, or none when this crash ends the reloading.
    std::optional<int> crashed(double now);
    bool gaveUp() const { return m_gaveUp; }

private:
    int m_firstDelay;
    std::deque<double> m_recent;
    bool m_gaveUp = false;
};

} // namespace quillmere
