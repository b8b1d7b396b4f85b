// The average system power over a window, in one power mode.
#include "QuillmereReports/Reports.h"

#include "QuillmereReports/ReportText.h"

namespace quillmere {

namespace {

// The system power of the awake readings in one mode, summed in whole milliwatts.
struct WattsSum {
    PowerMode mode;
    std::int64_t sum = 0;
    std::int64_t count = 0;

    void add(const ReadingRecord& reading)
    {
        if (reading.mode == mode && !reading.darkWake && reading.systemMilliwatts) {
            sum += *reading.systemMilliwatts;
            ++count;
        }
    }

    std::optional<double> average() const
    {
        if (count == 0 || sum == 0)
            return std::nullopt;
        return roundedHalfEven(double(sum) / double(count) / 1000, 1);
    }
};

} // namespace

std::optional<double> Reports::averageWatts(std::int64_t from, std::int64_t to, PowerMode mode) const
{
    WattsSum watts {mode};
    m_history->eachReading(from, to, [&watts](const ReadingRecord& reading) { watts.add(reading); });
    return watts.average();
}

std::optional<double> Reports::averageWatts(std::span<const ReadingRecord> readings, PowerMode mode)
{
    WattsSum watts {mode};
    for (const ReadingRecord& reading : readings)
        watts.add(reading);
    return watts.average();
}

} // namespace quillmere
