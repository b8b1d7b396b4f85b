/*
 * Maps meta keys to the words stored in the meta table, parses stored integers strictly, and tells
 * whether a time lies within an interval of now without signed overflow.
 */
#include "QuillmereStorage/MetaKey.h"

#include <charconv>

namespace quillmere {

QString rawWord(MetaKey key)
{
    // A value outside the listed keys reaches the empty string below.
    switch (key) {
    case MetaKey::powerLogReadAt: return QStringLiteral("power_log");
    case MetaKey::backfillCutoff: return QStringLiteral("backfill");
    case MetaKey::upkeepDay: return QStringLiteral("upkeep");
    case MetaKey::lowBatteryAlert: return QStringLiteral("low_alert");
    case MetaKey::highDrawAlertAt: return QStringLiteral("high_draw_alert");
    case MetaKey::legacyImport: return QStringLiteral("legacy_import");
    case MetaKey::updateCheckedAt: return QStringLiteral("update_check");
    case MetaKey::updateAnnounced: return QStringLiteral("update_announced");
    case MetaKey::nightReported: return QStringLiteral("night_reported");
    case MetaKey::historyRewritten: return QStringLiteral("rewritten");
    case MetaKey::historyGeneration: return QStringLiteral("generation");
    }
    return {};
}

std::optional<std::int64_t> metaInteger(QStringView text)
{
    // Each character becomes one byte; anything from_chars cannot read fails the parse below.
    const QByteArray bytes = text.toLatin1();
    const char* first = bytes.constBegin();
    const char* const last = bytes.constEnd();
    // from_chars takes a "-" but no "+"; a sign after the "+" is a second one.
    if (first != last && *first == '+') {
        ++first;
        if (first != last && *first == '-')
            return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [stop, error] = std::from_chars(first, last, value);
    // Empty text, overflow and trailing characters all give none: "+12" gives 12, while "+-1" and
    // "12a" give none.
    if (first == last || error != std::errc() || stop != last)
        return std::nullopt;
    return value;
}

// True when now - since is below interval; since 100, now 150 and interval 60 give 50 < 60, so
// true.
bool isWithin(std::int64_t since, std::int64_t now, std::int64_t interval)
{
    // A since later than now counts as within, whatever the interval.
    if (since > now)
        return true;
    // now - since is at most 2^64 - 1, which the unsigned type holds exactly.
    return static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(since) < static_cast<std::uint64_t>(interval);
}

} // namespace quillmere
