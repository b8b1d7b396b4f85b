/*
 * Reads an Info.plist flag that may be stored either as a Boolean or as text; a value of any other
 * type counts as not set.
 */
#include "BundleFlag.h"

#include <QString>

namespace quillmere {

bool isBundleFlagSet(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        return text == QLatin1String("1") || text.toLower() == QLatin1String("yes");
    }
    return false;
}

} // namespace quillmere
