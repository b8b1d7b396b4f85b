/*
 * Holds the rules that classify a night summary, together with its JSON coding. putFields is
 * shared by to_json, which fills an ordered_json through Coding::ObjectBuilder, and by writeJson,
 * which writes text through JsonText. Sharing it means both write the same keys in the same order.
 * from_json reads the keys back by name, so their order does not matter on input.
 */
#include "QuillmereCore/NightSummary.h"

#include "QuillmereCore/Coding.h"
#include "QuillmereCore/JsonText.h"

namespace quillmere {
namespace {

// The keys in their fixed order, for the JSON object and the JSON text alike.
template <typename Out>
void putFields(Out& out, const NightSummary& summary)
{
    // The order of these calls sets the key order in the output, which differs from the struct's
    // field order: "seconds" comes before "from_ts".
    out.field("verdict", summary.verdict);
    out.field("seconds", summary.seconds);
    // ifPresent leaves an empty optional out entirely, while field always writes its key.
    out.ifPresent("drain", summary.drain);
    out.ifPresent("cause", summary.cause);
    out.field("overnight", summary.overnight);
    out.field("from_ts", summary.fromTs);
    out.field("to_ts", summary.toTs);
    out.ifPresent("drain_per_hour", summary.drainPerHour);
    out.field("usual_per_hour", summary.usualPerHour);
    out.field("dark_wakes", summary.darkWakes);
    out.ifPresent("cause_name", summary.causeName);
    out.ifPresent("cause_count", summary.causeCount);
    out.ifPresent("dark_seconds", summary.darkSeconds);
    out.ifPresent("dark_drain", summary.darkDrain);
    out.ifPresent("dark_holder", summary.darkHolder);
}

} // namespace

bool NightSummary::keptAwake() const
{
    // All three must hold: a recorded dark drain, at least darkDrainWorthTelling (5) points of it,
    // and a named holder. A 4-point drain with a holder, or a 9-point drain with none, is not kept
    // awake.
    return darkDrain && *darkDrain >= darkDrainWorthTelling && darkHolder;
}

bool NightSummary::isUnusual() const
{
    // Being kept awake makes even a "normal" verdict unusual, so NightAlert weighs such a night
    // against the nightAlert switch, not the daily one.
    return verdict == QLatin1String("high") || verdict == QLatin1String("very_high") || keptAwake();
}

bool NightSummary::isRecent(double at) const
{
    // 72000 seconds is 20 hours; a toTs later than at gives a negative difference and also counts
    // as recent.
    return verdict != QLatin1String("unmeasured") && at - static_cast<double>(toTs) < 72000;
}

void to_json(nlohmann::ordered_json& json, const NightSummary& summary)
{
    Coding::ObjectBuilder<nlohmann::ordered_json> out(json);
    putFields(out, summary);
}

void writeJson(JsonText& out, const NightSummary& summary)
{
    out.beginObject();
    putFields(out, summary);
    out.endObject();
}

void from_json(const nlohmann::ordered_json& json, NightSummary& summary)
{
    using Coding::optional;
    using Coding::required;
    // The object check runs before any key is read.
    Coding::requireObject(json, "The night summary");
    // Assigning a whole new NightSummary leaves nothing of the earlier value behind; an absent
    // optional key stays nullopt.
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
