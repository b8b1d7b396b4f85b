/*
 * Codes one health drop to JSON, turning its optional pace into a word through rawWord.
 */
#include "QuillmereReports/HealthChange.h"

#include "QuillmereReports/WearTally.h"

namespace quillmere {

QString rawWord(HealthChange::Pace pace)
{
    // The return after the switch covers a value that names neither enumerator.
    switch (pace) {
    case HealthChange::Pace::faster: return QStringLiteral("faster");
    case HealthChange::Pace::normal: return QStringLiteral("normal");
    }
    return {};
}

void to_json(nlohmann::json& json, const HealthChange& change)
{
    using Coding::putIfPresent;
    using Coding::text;
    json = {
        {"at", text(change.at)},
        {"from", change.from},
        {"to", change.to},
        {"since", text(change.since)},
        {"days", change.days},
        {"tracked_seconds", change.trackedSeconds},
        {"hot_apps", change.hotApps},
    };
    // putWear runs after the object literal is assigned, since a later assignment to json would
    // discard whatever it had added.
    putWear(json, change);
    putIfPresent(json, "cycles", change.cycles);
    putIfPresent(json, "period_cycles", change.periodCycles);
    putIfPresent(json, "expected", change.expected);
    // Pace is written only when set, and as its word rather than as a number.
    if (change.pace)
        json["pace"] = text(rawWord(*change.pace));
    putIfPresent(json, "mah_from", change.mahFrom);
    putIfPresent(json, "mah_to", change.mahTo);
    putIfPresent(json, "tracked_from", change.trackedFrom);
}

} // namespace quillmere
