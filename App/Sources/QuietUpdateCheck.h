#pragma once

#include <limits>

namespace quillmere {

// When the dashboard may start a quiet update check: more than an hour after
// the last one started, and only when the updater can check at that moment.
// The time lives in memory only, so every run's first quiet check goes ahead;
// a clock set back before it does not hold the next one back.
class QuietUpdateCheck {
public:
    static constexpr double interval = 3600;

    // Whether a quiet check starts at now (seconds since 1970); only then is
    // now taken as the last one's time.
    bool admit(double now, bool updaterCanCheck)
    {
        // A last time still to come was taken before the clock was set back:
        // waiting for it could hold every quiet check of the run back.
        const bool due = now < m_last || now - m_last > interval;
        if (!due || !updaterCanCheck)
            return false;
        m_last = now;
        return true;
    }

private:
    double m_last = -std::numeric_limits<double>::infinity();
};

} // namespace quillmere
