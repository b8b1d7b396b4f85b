/*
 * Writes a night report as one JSON object: the fixed fields always, the verdict as its snake-case
 * word, wake causes as an object keyed by the cause texts unchanged, and drain, the per-hour
 * figures and the cause only where present.
 */
#include "QuillmereReports/NightReport.h"

#include "QuillmereCore/Coding.h"
#include "QuillmereReports/ReportJson.h"

namespace quillmere {

QString rawWord(NightReport::Verdict verdict)
{
    switch (verdict) {
    case NightReport::Verdict::unmeasured: return QStringLiteral("unmeasured");
    case NightReport::Verdict::normal: return QStringLiteral("normal");
    case NightReport::Verdict::high: return QStringLiteral("high");
    case NightReport::Verdict::veryHigh: return QStringLiteral("very_high");
    }
    return {};
}

void to_json(nlohmann::json& json, const NightReport& night)
{
    using Coding::putIfPresent;
    using Coding::text;
    // These twelve keys are always written; a JSON object keeps its keys sorted, so their order
    // here has no effect on the text.
    json = {
        {"from_ts", night.fromTs},
        {"to_ts", night.toTs},
        {"seconds", night.seconds},
        {"overnight", night.overnight},
        {"start_charge", night.startCharge},
        {"end_charge", night.endCharge},
        {"usual_per_hour", night.usualPerHour},
        {"usual_is_typical", night.usualIsTypical},
        {"verdict", text(rawWord(night.verdict))},
        {"dark_wakes", night.darkWakes},
        {"wake_causes", ReportJson::counts(night.wakeCauses)},
        {"awake_in_the_dark", night.awakeInTheDark},
    };
    // drain is absent for a night not spent on battery, and its key is then left out rather than
    // written as null.
    putIfPresent(json, "drain", night.drain);
    putIfPresent(json, "drain_per_hour", night.drainPerHour);
    putIfPresent(json, "usual_wakes_per_hour", night.usualWakesPerHour);
    putIfPresent(json, "cause", night.cause);
}

} // namespace quillmere
