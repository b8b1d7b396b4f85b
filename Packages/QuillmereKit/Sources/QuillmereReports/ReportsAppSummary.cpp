// The apps that drew most on battery over a window, which the day report,
// the dashboard and the day comparison share.
#include "QuillmereReports/Reports.h"

#include "QuillmereReports/BatteryDraw.h"

namespace quillmere {

std::vector<DailyReport::AppSummary> Reports::appSummary(std::int64_t from, std::int64_t to, std::size_t limit) const
{
    BatteryDraw draw;
    for (const SweepEnergy& sweep : m_history->sweepEnergies(from, to))
        draw.add(sweep);
    // A day holds tens of thousands of samples of a few dozen apps: they are
    // added up by the apps' numbers, their names looked at only at the end.
    AppNames names;
    m_history->eachAppSampleFigures(from, to, true, names, [&draw](std::span<const AppSampleFigures> samples) {
        for (const AppSampleFigures& sample : samples)
            draw.add(sample);
    });
    return draw.summary(names, limit);
}

} // namespace quillmere
