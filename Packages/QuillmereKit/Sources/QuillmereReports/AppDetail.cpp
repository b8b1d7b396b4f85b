/*
 * Writes an app's seven-day detail as JSON, one object per day.
 */
#include "QuillmereReports/AppDetail.h"

#include "QuillmereCore/Coding.h"

namespace quillmere {

void to_json(nlohmann::json& json, const AppDetail::Day& day)
{
    json = {{"date", Coding::text(day.date)}, {"sweeps", day.sweeps}, {"cpu", day.cpu}, {"active", day.active}};
    // Impact, none on days without energy-measuring sweeps, is added apart from the fixed keys.
    Coding::putIfPresent(json, "impact", day.impact);
}

void to_json(nlohmann::json& json, const AppDetail& detail)
{
    json = {{"days", detail.days}};
}

} // namespace quillmere
