/*
 * Maps families to and from their words and to their sizes. rawWord and widgetSize treat anything
 * that is not systemSmall as medium, and an unknown word gives none.
 */
#include "WidgetFamily.h"

namespace quillmere {

QString rawWord(WidgetFamily family)
{
    return family == WidgetFamily::systemSmall ? QStringLiteral("small") : QStringLiteral("medium");
}

std::optional<WidgetFamily> widgetFamilyFromWord(const QString& word)
{
    if (word == QLatin1String("small"))
        return WidgetFamily::systemSmall;
    if (word == QLatin1String("medium"))
        return WidgetFamily::systemMedium;
    return std::nullopt;
}

QSize widgetSize(WidgetFamily family)
{
    return family == WidgetFamily::systemSmall ? QSize(170, 170) : QSize(364, 170);
}

} // namespace quillmere
