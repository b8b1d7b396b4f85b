#pragma once

#include <QSize>
#include <QString>

#include <optional>

namespace quillmere {

// The sizes a widget is placed in.
enum class WidgetFamily { systemSmall, systemMedium };

// "small" or "medium".
QString rawWord(WidgetFamily family);
std::optional<WidgetFamily> widgetFamilyFromWord(const QString& word);
// The widget's size on the desktop, in points.
QSize widgetSize(WidgetFamily family);

} // namespace quillmere
