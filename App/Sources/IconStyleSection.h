#pragma once

#include "SettingBinding.h"
#include "SettingsPage.h"

#include <QVariantList>

namespace quillmere {

// The Appearance tab's app-icon section: one swatch per icon style, always in
// the styles' order from left to right, each showing the icon art of its
// style; the selected one is always the stored style. A pick stores the
// style, and the model redraws the application's icon. Keeps no state.
class IconStyleSection : public SettingsPage {
    Q_OBJECT
    // Each {"style", "caption", "selected"}, in the styles' order.
    Q_PROPERTY(QVariantList swatches READ swatches NOTIFY changed)

public:
    explicit IconStyleSection(AppModel& model, QObject* parent = nullptr);

    QVariantList swatches() const;

    // Stores the style of that word; an unknown word changes nothing.
    Q_INVOKABLE void pick(const QString& style);

private:
    SettingBinding<AppIconStyle> m_style;
};

} // namespace quillmere
