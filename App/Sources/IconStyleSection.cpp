/*
 * Backs the app-icon picker: the swatch list is rebuilt on each read from the full style list and
 * the stored style, and a pick writes that style through the setting binding, which is the only
 * state involved.
 */
#include "IconStyleSection.h"

namespace quillmere {

IconStyleSection::IconStyleSection(AppModel& model, QObject* parent)
    : SettingsPage(model, {QStringLiteral("icon.title"), QStringLiteral("icon.note")}, parent)
    , m_style(setting<AppIconStyle>(
          model, [](const Settings& s) { return s.appIconStyle; },
          [](Settings& s, AppIconStyle style) { s.appIconStyle = style; }))
{
}

// Captions come from the key "icon." plus the style's word; exactly one entry is selected, the one
// equal to the stored style.
QVariantList IconStyleSection::swatches() const
{
    const Strings strings = text();
    const AppIconStyle selected = m_style.get();
    QVariantList list;
    for (const AppIconStyle style : allAppIconStyles) {
        list.append(QVariantMap {{QStringLiteral("style"), rawWord(style)},
                                 {QStringLiteral("caption"), strings(QStringLiteral("icon.") + rawWord(style))},
                                 {QStringLiteral("selected"), style == selected}});
    }
    return list;
}

void IconStyleSection::pick(const QString& style)
{
    // A word that maps to no style leaves the stored style as it is.
    if (const auto picked = appIconStyleFromWord(style))
        m_style.set(*picked);
}

} // namespace quillmere
