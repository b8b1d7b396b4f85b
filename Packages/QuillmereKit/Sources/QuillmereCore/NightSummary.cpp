#include "QuillmereCore/NightSummary.h"

#include "QuillmereCore/Coding.h"

namespace quillmere {

bool NightSummary::keptAwake() const
{
    return darkDrain && *darkDrain >= darkDrainWorthTelling && darkHolder;
}

bool NightSummary::isUnusual() const
{
    return verdict == QLatin1String("high") || verdict == QLatin1String("very_high") || keptAwake();
}

bool NightSummary::isRecent(double at) const
{
    return verdict != QLatin1String("unmeasured") && at - static_cast<double>(toTs) < 72000;
}

void to_json(nlohmann::ordered_json& json, const NightSummary& summary)
{
    using Coding::putIfPresent;
    json = nlohmann::ordered_json::object();
    json["verdict"] = Coding::text(summary.verdict);
    json["seconds"] = summary.seconds;
    putIfPresent(json, "drain", summary.drain);
    putIfPresent(json, "cause", summary.cause);
    json["overnight"] = summary.overnight;
    json["from_ts"] = summary.fromTs;
    json["to_ts"] = summary.toTs;
    putIfPresent(json, "drain_per_hour", summary.drainPerHour);
    json["usual_per_hour"] = summary.usualPerHour;
    json["dark_wakes"] = summary.darkWakes;
    putIfPresent(json, "cause_name", summary.causeName);
    putIfPresent(json, "cause_count", summary.causeCount);
    putIfPresent(json, "dark_seconds", summary.darkSeconds);
    putIfPresent(json, "dark_drain", summary.darkDrain);
    putIfPresent(json, "dark_holder", summary.darkHolder);
}

void from_json(const nlohmann::ordered_json& json, NightSummary& summary)
{
    using Coding::optional;
    using Coding::required;
    Coding::requireObject(json, "The night summary");
    summary = NightSummary{
        .verdict = required<QString>(json, "verdict"),
        .fromTs = required<std::int64_t>(json, "from_ts"),
        .toTs = required<std::int64_t>(json, "to_ts"),
        .seconds = required<std::int64_t>(json, "seconds"),
        .overnight = optional<bool>(json, "overnight").value_or(true),
        .drain = optional<std::int64_t>(json, "drain"),
        .drainPerHour = optional<double>(json, "drain_per_hour"),
        .usualPerHour = required<double>(json, "usual_per_hour"),
        .darkWakes = required<std::int64_t>(json, "dark_wakes"),
        .cause = optional<QString>(json, "cause"),
        .causeName = optional<QString>(json, "cause_name"),
        .causeCount = optional<std::int64_t>(json, "cause_count"),
        .darkSeconds = optional<std::int64_t>(json, "dark_seconds"),
        .darkDrain = optional<std::int64_t>(json, "dark_drain"),
        .darkHolder = optional<QString>(json, "dark_holder"),
    };
}

} // namespace quillmere
