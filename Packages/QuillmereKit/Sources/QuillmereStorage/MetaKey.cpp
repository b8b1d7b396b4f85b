#include "QuillmereStorage/MetaKey.h"

namespace quillmere {

QString rawWord(MetaKey key)
{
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
    }
    return {};
}

} // namespace quillmere
