/*
 * Decides at launch whether the analytics client starts, and gates every later signal on that
 * start and on the sharing setting read at send time.
 */
#include "Telemetry/Telemetry.h"

#include "QuillmereCore/Identity.h"
#include "QuillmereCore/InstallID.h"
#include "QuillmereCore/SettingsStore.h"
#include "QuillmereHardware/BlankTrim.h"


namespace quillmere::Telemetry {
namespace {

// The maker's reverse domain: the first two parts of the bundle identifier.
QString makerNamespace()
{
    // An identifier without a dot comes back whole; "com.example.app" gives "com.example".
    return Identity::bundleID.section(QLatin1Char('.'), 0, 1);
}

} // namespace

void start(AnalyticsClient& client, const SharedContainer& container, const QVariantMap& info, bool sessions,
           const SettingsStore& settings, const std::function<QString()>& macName)
{
    // Each early return below leaves the client unstarted: a missing or non-string key, a value
    // blank after trimming, or sharing turned off.
    const QVariant value = info.value(appIDKey);
    if (value.typeId() != QMetaType::QString)
        return;
    // Spaces and tabs go from both ends; line breaks are part of the text.
    const QString appID = trimmedBlanks(value.toString(), Blanks::anySpace).toString();
    if (appID.isEmpty())
        return;
    if (!settings.load().shareUsage)
        return;

    AnalyticsConfiguration configuration;
    configuration.appID = appID;
    configuration.appNamespace = makerNamespace();
    configuration.defaultUser = InstallID::load(container);
    configuration.sessionStatsEnabled = sessions;
    configuration.sendNewSessionBeganSignal = sessions;
    // Asked once here; the captured answer is reused for every signal's default parameters.
    const QString mac = macName();
    configuration.defaultParameters = [mac] { return SignalParameters {{QStringLiteral("mac"), mac}}; };
    client.start(configuration);
}

void send(AnalyticsClient& client, const SettingsStore& settings, const QString& name,
          const SignalParameters& parameters)
{
    // The setting is loaded on each call, so turning sharing off stops signals at once without
    // stopping the client.
    if (client.isStarted() && settings.load().shareUsage)
        client.send(name, parameters);
}

} // namespace quillmere::Telemetry
