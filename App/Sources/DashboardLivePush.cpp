/*
 * Each timer tick gathers the battery, the agent's activity file and, on the sections that show
 * the machine, the machine feed. It folds them into one ordered JSON object and hands that to the
 * page as a guarded window.appLive call. pushLive returns early when the page cannot take a push,
 * when the battery read throws, or when the JSON cannot be written, so a bad second only skips
 * that one push. Activity and machine figures are optional: when one is missing, only its key is
 * left out.
 */
#include "DashboardLivePush.h"

#include "MachineFeed.h"

#include <QFile>

#include <cmath>
#include <unistd.h>

namespace quillmere {
namespace {

// The agent's file holds a handful of apps; anything far larger is not its.
constexpr qint64 largestActivityFile = 1024 * 1024;

} // namespace

DashboardLivePush::DashboardLivePush(Inputs inputs, MachineFeed& machine, std::unique_ptr<LiveTimer> timer)
    : m_inputs(std::move(inputs))
    , m_machine(machine)
    , m_timer(std::move(timer))
{
    // Every member is initialised above, so a push fired as soon as the timer starts finds its
    // inputs in place.
    m_timer->start([this] { pushLive(); });
}

void DashboardLivePush::stop()
{
    m_timer->stop();
}

bool DashboardLivePush::showsMachine(DashboardSection section)
{
    // Only these two sections draw the machine figures; on any other section no live signal is
    // posted and the feed is neither refreshed nor read.
    return section == DashboardSection::now || section == DashboardSection::performance;
}

void DashboardLivePush::pushLive()
{
    // Checked first, so a hidden or unloaded page costs no battery or file read.
    if (!m_inputs.canPush())
        return;
    const DashboardSection section = m_inputs.section();
    const bool machine = showsMachine(section);
    // Before the battery read, so the agent keeps its feed even when the read fails.
    if (machine) {
        m_inputs.postLive();
        // The refresh is asked for before latest() is read further down in the same push.
        m_machine.refresh();
    }
    BatteryReading reading;
    try {
        reading = m_inputs.battery->read();
    } catch (const std::exception&) {
        return; // the next second tries again
    }
    std::optional<nlohmann::ordered_json> apps;
    // A missing, oversized or undecodable file leaves apps empty, and the push goes on without the
    // "apps" key.
    if (const auto activity = readActivity(m_inputs.activityFile))
        apps = pageApps(*activity, m_inputs.activeCores());
    const std::optional<nlohmann::json> machineObject =
        machine ? m_machine.latest() : std::optional<nlohmann::json>();
    if (const auto text = script(liveObject(reading, m_inputs.clock(), apps, machineObject)))
        m_inputs.run(*text);
}

nlohmann::ordered_json DashboardLivePush::liveObject(const BatteryReading& reading, double now,
                                                     const std::optional<nlohmann::ordered_json>& apps,
                                                     const std::optional<nlohmann::json>& machine)
{
    nlohmann::ordered_json live;
    // Whole seconds, rounded down: a clock of 12.9 gives ts 12.
    live["ts"] = std::int64_t(std::floor(now));
    live["charge"] = reading.chargePercent;
    live["plugged"] = reading.isPluggedIn;
    live["charging"] = reading.isCharging;
    live["full"] = reading.isFullyCharged;
    if (reading.systemMilliwatts)
        live["system_mw"] = *reading.systemMilliwatts;
    if (const auto battery = reading.batteryMilliwatts())
        live["battery_mw"] = *battery;
    if (reading.amperageMA)
        live["amperage_ma"] = *reading.amperageMA;
    if (reading.voltageMV)
        live["voltage_mv"] = *reading.voltageMV;
    // The adapter's figures go out only while plugged in and with both watts and volts known; if
    // either is missing, both keys are dropped, so the page never gets half a pair.
    if (reading.isPluggedIn && reading.power && reading.power->inputMilliwatts && reading.power->inputMV) {
        live["input_mw"] = *reading.power->inputMilliwatts;
        live["input_mv"] = *reading.power->inputMV;
    }
    if (apps)
        live["apps"] = *apps;
    if (machine)
        live["machine"] = *machine;
    return live;
}

nlohmann::ordered_json DashboardLivePush::pageApps(const LiveActivity& activity, int cores)
{
    nlohmann::ordered_json temps = nlohmann::ordered_json::object();
    if (activity.temperatures.chip)
        temps["chip"] = *activity.temperatures.chip;
    if (activity.temperatures.battery)
        temps["battery"] = *activity.temperatures.battery;
    if (activity.temperatures.ssd)
        temps["ssd"] = *activity.temperatures.ssd;
    nlohmann::ordered_json apps = nlohmann::ordered_json::array();
    for (const AppUsage& app : activity.apps)
        apps.push_back({{"app", app.app.toStdString()}, {"cpu", app.cpu}, {"power", app.energy}, {"gpu", app.gpu}});
    nlohmann::ordered_json object;
    object["ts"] = activity.ts;
    object["temps"] = std::move(temps);
    object["cores"] = cores;
    object["apps"] = std::move(apps);
    return object;
}

std::optional<LiveActivity> DashboardLivePush::readActivity(const QString& path)
{
    QFile file(path);
    // The size check turns away a file that is plainly too large without reading it; the bounded
    // read below still guards against a file that grew after this check.
    if (!file.open(QIODevice::ReadOnly) || file.size() > largestActivityFile)
        return std::nullopt;
    // Reading one byte past the limit tells a file of exactly 1048576 bytes (kept) from one of
    // 1048577 (refused).
    const QByteArray bytes = file.read(largestActivityFile + 1);
    if (bytes.size() > largestActivityFile)
        return std::nullopt;
    try {
        // Any parse or conversion error becomes none, so a half-written file only drops this
        // second's apps.
        return nlohmann::json::parse(bytes.constBegin(), bytes.constEnd()).get<LiveActivity>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<QString> DashboardLivePush::script(const nlohmann::ordered_json& live)
{
    std::string dumped;
    try {
        // dump() throws on text that is not valid UTF-8; that case skips the push instead of
        // escaping from the timer's callback.
        dumped = live.dump();
    } catch (const nlohmann::json::exception&) {
        return std::nullopt; // no push this second
    }
    QString json = QString::fromStdString(dumped);
    json.replace(QLatin1Char('<'), QStringLiteral("\\u003c"));
    // The guard lets a push arrive harmlessly before the page has defined appLive.
    return QStringLiteral("window.appLive && window.appLive(") + json + QLatin1Char(')');
}

int DashboardLivePush::onlineCores()
{
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf gives -1 on error, so cores is always reported as at least 1.
    return online > 0 ? int(online) : 1;
}

} // namespace quillmere
