// The average system power over a window, in one power mode.
#include "QuillmereReports/Reports.h"

#include "QuillmereReports/ReportText.h"

namespace quillmere {

std::optional<double> Reports::averageWatts(std::int64_t from, std::int64_t to, PowerMode mode) const
{
    std::int64_t sum = 0;
    std::int64_t count = 0;
    m_history->eachReading(from, to, [&](const ReadingRecord& reading) {
        if (reading.mode == mode && !reading.darkWake && reading.systemMilliwatts) {
            sum += *reading.systemMilliwatts;
            ++count;
        }
    });
    if (count == 0 || sum == 0)
        return std::nullopt;
    return roundedHalfEven(double(sum) / double(count) / 1000, 1);
}

} // namespace quillmere
