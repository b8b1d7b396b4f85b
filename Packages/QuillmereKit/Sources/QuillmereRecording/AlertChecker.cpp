#include "QuillmereRecording/AlertChecker.h"

#include "QuillmereCore/ProcessNames.h"

#include <algorithm>
#include <limits>
#include <map>
#include <utility>

namespace quillmere {

namespace {

const QString lowSpellAnnounced = QStringLiteral("1");
const QString lowSpellOver = QStringLiteral("0");

constexpr std::int64_t drawWindow = 330; // the last five minutes' readings and a little slack
constexpr std::int64_t shortestDrawSpan = 240;
constexpr std::size_t fewestDrawReadings = 4;
constexpr std::int64_t usualWeek = 7 * 24 * 3600;
constexpr std::int64_t usualLeftOut = 600; // the draw under test is no part of the usual
constexpr std::size_t fewestUsualReadings = 30;
constexpr double usualRise = 1.3;
constexpr std::int64_t noEnd = std::numeric_limits<std::int64_t>::max();

bool drawsOnBattery(const ReadingRecord& reading)
{
    return reading.mode == PowerMode::onBattery && !reading.darkWake;
}

// Apps by summed energy, largest first, ties by name.
std::vector<QString> energyRanking(const std::vector<AppSampleRecord>& samples)
{
    std::map<QString, double> energy;
    for (const auto& sample : samples)
        if (sample.hasEnergy)
            energy[sample.usage.app] += sample.usage.energy;
    std::vector<std::pair<QString, double>> ranked(energy.begin(), energy.end());
    // The map is in name order already; a stable sort keeps it among equals.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<QString> names;
    names.reserve(ranked.size());
    for (auto& [app, total] : ranked)
        names.push_back(std::move(app));
    return names;
}

} // namespace

AlertChecker::AlertChecker(std::shared_ptr<BatteryStore> store)
    : m_store(std::move(store))
{
}

AlertChecker::Check AlertChecker::alerts(const Recorder::Outcome& outcome, const Settings& settings)
{
    const AlertText text {settings.language};
    Check check;

    if (outcome.healthCheck && outcome.previousHealthCheck) {
        const HealthCheck& previous = *outcome.previousHealthCheck;
        const HealthCheck& current = *outcome.healthCheck;
        if (settings.healthAlerts && previous.health != current.health)
            check.alerts.push_back(text.health(previous.health, current.health));
        // A count that comes or goes is the battery's telling, not a new cycle.
        if (settings.cycleAlerts && previous.cycles && current.cycles && previous.cycles != current.cycles)
            check.alerts.push_back(text.cycles(*previous.cycles, *current.cycles));
        // The condition has no switch of its own: it is part of the battery's health.
        if (settings.healthAlerts && previous.condition != current.condition)
            check.alerts.push_back(text.condition(previous.condition, current.condition));
    }

    check.markers.lowAlert = lowBatteryChange(outcome, settings);
    if (check.markers.lowAlert == lowSpellAnnounced)
        check.alerts.push_back(text.low(outcome.battery.chargePercent, settings.lowBatteryThreshold()));

    if (!settings.highDrawAlert)
        return check;
    // The apps are looked up only for a draw that alerts: most steps stop here.
    std::optional<MeasuredDraw> draw = measuredDraw(outcome.ts, outcome);
    if (!draw || draw->finding.watts < static_cast<double>(settings.highDrawWatts()) || !cooledDown(outcome.ts))
        return check;
    nameApps(draw->finding, draw->from);
    std::optional<HighDraw> finding = std::move(draw->finding);
    finding->usual = usualDraw(outcome.ts);
    if (finding->usual && finding->watts < *finding->usual * usualRise)
        return check;
    check.markers.highDrawAlertAt = outcome.ts;
    check.alerts.push_back(text.highDraw(*finding));
    return check;
}

void AlertChecker::markDelivered(const Markers& markers)
{
    if (markers.empty())
        return;
    m_store->transaction([&] {
        if (markers.lowAlert)
            m_store->setMeta(MetaKey::lowBatteryAlert, *markers.lowAlert);
        if (markers.highDrawAlertAt)
            m_store->setMeta(MetaKey::highDrawAlertAt, QString::number(*markers.highDrawAlertAt));
    });
}

// The new "low_alert" value, when the step changes it. Entering a low spell
// sets "1" and is the one step that alerts; a step that no longer counts as
// low ends an announced spell with "0". Turning the alert off ends one too.
std::optional<QString> AlertChecker::lowBatteryChange(const Recorder::Outcome& outcome, const Settings& settings)
{
    const bool low = settings.lowBatteryAlert && outcome.mode == PowerMode::onBattery
                     && outcome.battery.chargePercent <= settings.lowBatteryThreshold();
    const std::optional<QString> stored = m_store->meta(MetaKey::lowBatteryAlert);
    const bool announced = stored == lowSpellAnnounced;
    if (low && !announced)
        return lowSpellAnnounced;
    if (!low && announced)
        return lowSpellOver;
    return std::nullopt;
}

bool AlertChecker::cooledDown(std::int64_t ts)
{
    // A missing or unreadable marker counts as an alert long ago.
    const std::optional<QString> stored = m_store->meta(MetaKey::highDrawAlertAt);
    const std::optional<std::int64_t> last = stored ? metaInteger(*stored) : std::nullopt;
    return !isWithin(last.value_or(0), ts, highDrawCooldown);
}

std::optional<AlertChecker::HighDraw> AlertChecker::highDraw(std::int64_t ts, const Recorder::Outcome& outcome)
{
    std::optional<MeasuredDraw> draw = measuredDraw(ts, outcome);
    if (!draw)
        return std::nullopt;
    nameApps(draw->finding, draw->from);
    return std::move(draw->finding);
}

std::optional<AlertChecker::MeasuredDraw> AlertChecker::measuredDraw(std::int64_t ts, const Recorder::Outcome& outcome)
{
    const std::vector<ReadingRecord> window = m_store->readings(ts - drawWindow, noEnd);
    if (window.size() < fewestDrawReadings || window.back().ts - window.front().ts < shortestDrawSpan)
        return std::nullopt;
    std::int64_t milliwatts = 0;
    for (const auto& reading : window) {
        if (!drawsOnBattery(reading) || reading.systemMilliwatts.value_or(0) == 0)
            return std::nullopt;
        milliwatts += *reading.systemMilliwatts;
    }

    HighDraw finding;
    finding.watts = static_cast<double>(milliwatts) / static_cast<double>(window.size()) / 1000;

    const BatteryReading& battery = outcome.battery;
    if (battery.remainingMAh.value_or(0) != 0 && battery.voltageMV.value_or(0) != 0 && finding.watts > 0)
        finding.hoursLeft = static_cast<double>(*battery.remainingMAh) * static_cast<double>(*battery.voltageMV)
                            / 1'000'000 / finding.watts;
    return MeasuredDraw {std::move(finding), window.front().ts};
}

void AlertChecker::nameApps(HighDraw& finding, std::int64_t from)
{
    const std::vector<QString> ranking = energyRanking(m_store->appSamples(from, noEnd));
    if (ranking.empty())
        return;
    finding.app = ranking.front();
    if (ProcessNames::isNamed(ranking.front())) {
        const auto unnamed = std::find_if(ranking.begin() + 1, ranking.end(),
                                          [](const QString& app) { return !ProcessNames::isNamed(app); });
        if (unnamed != ranking.end())
            finding.runnerUp = *unnamed;
    }
}

std::optional<double> AlertChecker::usualDraw(std::int64_t ts)
{
    std::vector<std::int64_t> draws;
    for (const auto& reading : m_store->readings(ts - usualWeek, ts - usualLeftOut))
        if (drawsOnBattery(reading) && reading.systemMilliwatts.value_or(0) > 0)
            draws.push_back(*reading.systemMilliwatts);
    if (draws.size() < fewestUsualReadings)
        return std::nullopt;
    const auto middle = draws.begin() + static_cast<std::ptrdiff_t>(draws.size() / 2);
    std::nth_element(draws.begin(), middle, draws.end());
    return static_cast<double>(*middle) / 1000;
}

} // namespace quillmere
