#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

namespace quillmere {

// The keys of the store's bookkeeping table, each stored as its fixed word.
// Values are always text: times as decimal seconds, the upkeep day as
// "yyyy-MM-dd", the low-battery flag as "1" or "0", the announced update as is.
enum class MetaKey {
    powerLogReadAt, // "power_log": the power log read up to here
    backfillCutoff, // "backfill": history before this time was rebuilt once
    upkeepDay, // "upkeep": the local day of the last daily clean-up
    lowBatteryAlert, // "low_alert": whether the low-battery alert is raised
    highDrawAlertAt, // "high_draw_alert": when the high-draw alert was last raised
    legacyImport, // "legacy_import": when the predecessor's history was taken over
    updateCheckedAt, // "update_check": when the update feed was last fetched
    updateAnnounced, // "update_announced": the version last announced
    nightReported, // "night_reported": the end of the last night reported
    historyRewritten, // "rewritten": the count of rewrites of past history and the latest one's start
    historyGeneration, // "generation": the count of writes of history, by any connection
};

inline constexpr std::array allMetaKeys = {
    MetaKey::powerLogReadAt, MetaKey::backfillCutoff,  MetaKey::upkeepDay,
    MetaKey::lowBatteryAlert, MetaKey::highDrawAlertAt, MetaKey::legacyImport,
    MetaKey::updateCheckedAt, MetaKey::updateAnnounced, MetaKey::nightReported,
    MetaKey::historyRewritten, MetaKey::historyGeneration,
};

QString rawWord(MetaKey key);

// A stored time or count: an optional leading "+" or "-", then ASCII digits
// only, within 64 bits; none for anything else, blanks included.
std::optional<std::int64_t> metaInteger(QStringView text);

// Whether fewer than interval seconds have passed from since to now. Worked
// out without overflow for any stored since, however far off; a since after
// now (a clock that went back) counts as fewer.
bool isWithin(std::int64_t since, std::int64_t now, std::int64_t interval);

} // namespace quillmere
