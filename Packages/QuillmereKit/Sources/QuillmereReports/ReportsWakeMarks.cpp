// The dark wakes of a window, for the day report and the dashboard.
#include "QuillmereReports/Reports.h"

#include <algorithm>

namespace quillmere {

std::vector<WakeMark> Reports::wakeMarks(std::int64_t from, std::int64_t to) const
{
    std::vector<WakeMark> marks;
    auto event = std::partition_point(powerEvents().begin(), powerEvents().end(),
                                      [from](const PowerEventRecord& e) { return e.ts < from; });
    for (; event != powerEvents().end() && event->ts < to; ++event) {
        if (event->kind == PowerEventKind::darkWake)
            marks.push_back({event->ts, event->cause});
    }
    return marks;
}

} // namespace quillmere
