/*
 * Gives each settings page its direction and key texts from the model's current settings, rebuilt
 * on every read, and folds three model signals into one changed signal so QML rereads both
 * properties together.
 */
#include "SettingsPage.h"

#include "AppModel.h"

namespace quillmere {

SettingsPage::SettingsPage(AppModel& model, QStringList keys, QObject* parent)
    : QObject(parent)
    , m_model(&model)
    , m_keys(std::move(keys))
{
    // Each of these can alter what a page shows, and both properties notify through the same
    // signal.
    connect(&model, &AppModel::settingsChanged, this, &SettingsPage::changed);
    connect(&model, &AppModel::snapshotChanged, this, &SettingsPage::changed);
    connect(&model, &AppModel::opensAtLoginChanged, this, &SettingsPage::changed);
}

Strings SettingsPage::text() const
{
    return Strings(m_model->settings().language);
}

bool SettingsPage::rightToLeft() const
{
    return text().rightToLeft();
}

QVariantMap SettingsPage::texts() const
{
    const Strings strings = text();
    QVariantMap texts;
    for (const QString& key : m_keys)
        texts.insert(key, strings(key));
    return texts;
}

QVariantList SettingsPage::choices(const std::vector<std::pair<QVariant, QString>>& valueAndText)
{
    QVariantList list;
    for (const auto& [value, text] : valueAndText)
        list.append(QVariantMap {{QStringLiteral("value"), value}, {QStringLiteral("text"), text}});
    return list;
}

} // namespace quillmere
