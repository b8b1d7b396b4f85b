/*
 * Backs the General settings tab: each property reads either a bound setting (language, usage
 * sharing), the model (login item, charge limit) or the updater held in Surroundings, and each
 * invokable writes back to that same place. The updater's switch and last-check time are copied
 * into members only in appeared(), so they are stale until the page shows. Writers that change
 * page-held state emit changed so every property is read again.
 */
#include "GeneralSettings.h"

#include "AppLog.h"
#include "AppModel.h"
#include "UpdaterControls.h"

namespace quillmere {
namespace {

// The string keys handed to SettingsPage with the model.
QStringList generalSettingsKeys()
{
    return {QStringLiteral("s.language"),    QStringLiteral("s.login"),       QStringLiteral("s.battery"),
            QStringLiteral("s.limit"),       QStringLiteral("s.limit.change"), QStringLiteral("s.limit.note"),
            QStringLiteral("s.updates"),     QStringLiteral("s.version"),     QStringLiteral("s.autoUpdate"),
            QStringLiteral("updates.check"), QStringLiteral("updates.now"),   QStringLiteral("s.usage"),
            QStringLiteral("s.usage.note")};
}

// Only a value stored as text is used; a missing key or a number, for example a build stored as
// the integer 212, gives "?".
QString infoDictionaryText(const QVariantMap& info, const QString& key)
{
    const QVariant value = info.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QStringLiteral("?");
}

} // namespace

GeneralSettings::GeneralSettings(AppModel& model, Surroundings surroundings, QObject* parent)
    : SettingsPage(model, generalSettingsKeys(), parent)
    , m_surroundings(std::move(surroundings))
    , m_language(setting<Language>(
          model, [](const Settings& s) { return s.language; }, [](Settings& s, Language l) { s.language = l; }))
    , m_shareUsage(setting<bool>(
          model, [](const Settings& s) { return s.shareUsage; }, [](Settings& s, bool on) { s.shareUsage = on; }))
{
    // With no status reader supplied, the page asks the model's login item each time; the pointer
    // is captured, so the model must outlive the page.
    if (!m_surroundings.loginItemStatus) {
        const AppModel* owner = &model;
        m_surroundings.loginItemStatus = [owner] { return owner->surroundings().loginItem.status(); };
    }
}

QString GeneralSettings::version(const QVariantMap& info)
{
    // Example: short version "1.4" and build "212" give "1.4 (212)"; with the build missing, "1.4
    // (?)".
    return infoDictionaryText(info, QStringLiteral("CFBundleShortVersionString")) + QStringLiteral(" (")
        + infoDictionaryText(info, QStringLiteral("CFBundleVersion")) + QLatin1Char(')');
}

QString GeneralSettings::language() const
{
    return rawWord(m_language.get());
}

QVariantList GeneralSettings::languageChoices() const
{
    return choices({{rawWord(Language::arabic), QStringLiteral("العربية")},
                    {rawWord(Language::english), QStringLiteral("English")}});
}

bool GeneralSettings::opensAtLogin() const
{
    return model().opensAtLogin();
}

QString GeneralSettings::loginFooter() const
{
    // Any status other than requiresApproval, including enabled or not found, leaves the footer
    // empty.
    if (m_surroundings.loginItemStatus() != ServiceStatus::requiresApproval)
        return {};
    return text()(QStringLiteral("s.login.approval"));
}

bool GeneralSettings::showsBattery() const
{
    const auto& snapshot = model().snapshot();
    // No snapshot, or a reading that does not say whether the limit is available, counts as
    // hidden.
    return snapshot && snapshot->current.chargeLimitAvailable.value_or(false);
}

QString GeneralSettings::chargeLimit() const
{
    const auto& snapshot = model().snapshot();
    // A snapshot with no limit value shows the same "off" text as having no snapshot at all.
    if (!snapshot || !snapshot->current.chargeLimit)
        return text()(QStringLiteral("s.limit.off"));
    // A limit of 80 reads "80%".
    return QString::number(*snapshot->current.chargeLimit) + QLatin1Char('%');
}

QString GeneralSettings::version() const
{
    return version(m_surroundings.info);
}

bool GeneralSettings::hasUpdater() const
{
    return m_surroundings.updater != nullptr;
}

bool GeneralSettings::installsUpdates() const
{
    return m_installsUpdates;
}

bool GeneralSettings::canCheckForUpdates() const
{
    return m_surroundings.updater && m_surroundings.updater->canCheckForUpdates();
}

QString GeneralSettings::updatesFooter() const
{
    const Strings strings = text();
    // Before appeared() has run, or when the updater has never checked, the footer says so.
    if (!m_lastCheck)
        return strings(QStringLiteral("s.updates.never"));
    // The check's time is formatted in the zone from Surroundings, not necessarily the system's.
    const QString when = strings.date(double(m_lastCheck->toSecsSinceEpoch()), Strings::DateStyle::abbreviated,
                                      Strings::TimeStyle::shortened, m_surroundings.timeZone);
    return strings.format(QStringLiteral("s.updates.last"), {when});
}

bool GeneralSettings::shareUsage() const
{
    return m_shareUsage.get();
}

void GeneralSettings::appeared()
{
    if (UpdaterControls* updater = m_surroundings.updater) {
        // Taken from the updater, so nothing goes back to it.
        m_installsUpdates = updater->automaticallyDownloadsUpdates();
        m_lastCheck = updater->lastUpdateCheckDate();
    }
    // Emitted even without an updater, so the login and battery rows are read fresh each time the
    // page shows.
    emit changed();
}

void GeneralSettings::setLanguage(const QString& word)
{
    // A word that names no language is ignored.
    if (const auto language = languageFromWord(word))
        m_language.set(*language);
}

void GeneralSettings::setOpensAtLogin(bool on)
{
    model().setOpensAtLogin(on);
}

void GeneralSettings::openBatterySettings()
{
    model().surroundings().desktop->openSystemPane(SettingsPanel::power);
}

void GeneralSettings::setInstallsUpdates(bool on)
{
    UpdaterControls* updater = m_surroundings.updater;
    // With no updater, or a value equal to the page's copy, nothing is written and no signal goes
    // out.
    if (!updater || on == m_installsUpdates)
        return;
    m_installsUpdates = on;
    updater->setAutomaticallyDownloadsUpdates(on);
    emit changed();
}

void GeneralSettings::checkForUpdates()
{
    // Also stops a call from QML when the updater is absent or refuses checks at the moment.
    if (!canCheckForUpdates())
        return;
    m_surroundings.updater->checkForUpdates();
    // Whether it can check again is read anew; the time of this check shows
    // the next time the page does.
    emit changed();
}

void GeneralSettings::setShareUsage(bool on)
{
    m_shareUsage.set(on);
}

} // namespace quillmere
