#pragma once

#include "WidgetFamily.h"

#include "QuillmereCore/Identity.h"

#include <QString>

#include <array>

namespace quillmere::QuillmereWidget {

// The one widget there is: its kind, the name and description people see,
// and the sizes it comes in.
inline const QString kind = Identity::widgetKind;
inline const QString displayName = QStringLiteral("Quillmere");
inline const QString description = QStringLiteral("Charge, battery health, cycles and power use from your Mac.");
inline constexpr std::array supportedFamilies = {WidgetFamily::systemSmall, WidgetFamily::systemMedium};

} // namespace quillmere::QuillmereWidget
