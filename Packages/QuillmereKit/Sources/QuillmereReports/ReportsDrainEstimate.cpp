// How fast the battery drains in the current session on battery, and how long it lasts.
#include "QuillmereReports/Reports.h"

#include "QuillmereReports/ReportText.h"

#include <limits>

namespace quillmere {

std::optional<DrainEstimate> Reports::drainEstimate(const SessionRecord& session, std::int64_t charge) const
{
    if (session.mode != PowerMode::onBattery || session.darkWake)
        return std::nullopt;
    std::vector<ReadingRecord> kept;
    for (ReadingRecord& reading : m_history->readings(session.start, std::numeric_limits<std::int64_t>::max())) {
        if (reading.mode == PowerMode::onBattery && !reading.darkWake)
            kept.push_back(std::move(reading));
    }
    if (kept.size() < 2)
        return std::nullopt;
    const ReadingRecord& first = kept.front();
    const ReadingRecord& last = kept.back();
    const double spanHours = double(last.ts - first.ts) / 3600.0;
    const auto known = [](const std::optional<std::int64_t>& mAh) { return mAh.value_or(0) != 0; };

    double drop = 0;
    double level = 0;
    if (known(first.remainingMAh) && known(last.remainingMAh) && known(last.fullChargeMAh) && spanHours >= 0.1) {
        // Capacity moves in far finer steps than the charge, so a shorter span is enough.
        const double full = double(*last.fullChargeMAh);
        drop = double(*first.remainingMAh - *last.remainingMAh) * 100.0 / full;
        level = double(*last.remainingMAh) * 100.0 / full;
    } else {
        if (spanHours < 0.25)
            return std::nullopt;
        drop = double(first.charge - last.charge);
        level = double(charge);
    }
    const double rate = drop / spanHours;
    if (!(rate > 0))
        return std::nullopt;
    return DrainEstimate {roundedHalfEven(rate, 1), roundedHalfEven(level / rate, 1)};
}

} // namespace quillmere
