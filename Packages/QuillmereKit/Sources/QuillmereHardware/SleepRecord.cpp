#include "QuillmereHardware/SleepRecord.h"

#include "QuillmereHardware/PowerLogParser.h"

#include "Platform/BootClock/BootClock.h"
#include "Platform/LoginManager/SleepSignal.h"

#include <QDateTime>
#include <QFile>

#include <charconv>
#include <cmath>
#include <exception>
#include <utility>

namespace quillmere {
namespace {

// A sleep shorter than this is a sleep that failed or was called off.
constexpr double shortestSleep = 1;

std::optional<std::int64_t> counterIn(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray text = file.read(32).trimmed();
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.constData(), text.constData() + text.size(), value);
    if (text.isEmpty() || error != std::errc() || end != text.constData() + text.size())
        return std::nullopt;
    return value;
}

} // namespace

SleepRecord::Clocks SleepRecord::Clocks::live(const SystemRoot& root)
{
    const QString failed = root.path(QStringLiteral("/sys/power/suspend_stats/fail"));
    return Clocks {
        [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000; },
        &BootClock::timeAsleep,
        [failed] { return counterIn(failed); },
    };
}

SleepRecord::SleepRecord(QDBusConnection systemBus, std::shared_ptr<const BatterySource> battery, Clocks clocks)
    : m_battery(std::move(battery))
    , m_clocks(std::move(clocks))
    , m_since(m_clocks.wall())
    , m_signal(std::make_unique<SleepSignal>(std::move(systemBus), QStringLiteral("Quillmere"),
                                             QStringLiteral("Noting the battery's charge before sleep"),
                                             [this](bool starting) { announced(starting); }))
{
}

SleepRecord::~SleepRecord() = default;

bool SleepRecord::isWatching() const
{
    return m_signal->isWatching();
}

SleepRecord::Moment SleepRecord::now() const
{
    Moment moment {m_clocks.wall(), m_clocks.timeAsleep(), m_clocks.failedSleeps(), std::nullopt, std::nullopt};
    try {
        const BatteryReading battery = m_battery->read();
        moment.charge = battery.chargePercent;
        moment.onBattery = !battery.isPluggedIn;
    } catch (const std::exception&) {
        // The sleep is still recorded, without the charge of its moment.
    }
    return moment;
}

void SleepRecord::announced(bool starting)
{
    if (starting) {
        m_asleepFrom = now();
        return;
    }
    const Moment woke = now();
    const std::optional<Moment> from = std::exchange(m_asleepFrom, std::nullopt);
    const QMutexLocker locker(&m_mutex);
    if (!from) {
        m_missed = true;
        return;
    }
    const double slept = woke.asleep - from->asleep;
    if (slept < shortestSleep) {
        // Either the sleep failed, which the kernel counts, or the start was
        // seen only after the machine had already slept.
        const bool failed = from->failed && woke.failed && *woke.failed > *from->failed;
        m_missed = m_missed || !failed;
        return;
    }
    // The wall clock may be set while the machine sleeps; the sleep's length
    // is what the two other clocks say.
    const auto start = static_cast<std::int64_t>(std::floor(from->wall));
    const auto end = start + static_cast<std::int64_t>(std::llround(slept));
    m_entries.emplace_back(start, PowerLogEntry::Kind::sleep, std::nullopt, QString(), from->charge, from->onBattery);
    m_entries.emplace_back(end, PowerLogEntry::Kind::wake, std::nullopt, QString(), woke.charge, woke.onBattery);
}

SleepRecord::Taken SleepRecord::take()
{
    const QMutexLocker locker(&m_mutex);
    Taken taken {std::exchange(m_entries, {}), std::exchange(m_missed, false)};
    PowerLogParser::sort(taken.entries);
    return taken;
}

} // namespace quillmere
