/*
 * Samples the machine's activity and per-app memory on a worker thread and keeps the latest result
 * as a JSON object. refresh() on the main thread throttles requests and posts a job to the worker
 * object; the job runs both readers, builds the object with page() and posts it back, where it
 * becomes latest() and updated() fires. The m_reading flag, set before posting and cleared only by
 * the returning result, keeps at most one job in flight.
 */
#include "MachineFeed.h"

#include "QuillmereHardware/LiveMachineActivity.h"
#include "QuillmereRecording/AppGrouping.h"

#include "Platform/ProcessMemory/ProcessMemoryFacts.h"
#include "Platform/ProcessTable/ProcessTable.h"

#include <QPointer>

#include <cmath>
#include <limits>
#include <memory>

namespace quillmere {
namespace {

constexpr int mebibyteShift = 20;

// Whole mebibytes, rounded down: 3 145 728 bytes give 3.
std::int64_t mebibytes(std::uint64_t bytes)
{
    return static_cast<std::int64_t>(bytes >> mebibyteShift);
}

nlohmann::json nameOrNull(const std::optional<QString>& path)
{
    return path ? nlohmann::json(AppGrouping::appName(*path).toStdString()) : nlohmann::json(nullptr);
}

} // namespace

// Starting at minus infinity lets the first refresh pass the interval check whatever the clock
// says.
MachineFeed::MachineFeed(ReadActivity activity, ReadMemory memory, Clock clock, QObject* parent)
    : QObject(parent)
    , m_activity(std::move(activity))
    , m_memory(std::move(memory))
    , m_clock(std::move(clock))
    , m_lastRead(-std::numeric_limits<double>::infinity())
    , m_worker(new QObject)
{
    m_thread.setObjectName(QStringLiteral("app.quillmere.Quillmere.machine"));
    m_worker->moveToThread(&m_thread);
    // The worker is deleted on its own thread once the thread's loop ends.
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start(QThread::LowPriority);
}

MachineFeed::~MachineFeed()
{
    // Waiting for the thread to end lets a job already running finish before the readers and clock
    // it uses are destroyed.
    m_thread.quit();
    m_thread.wait();
}

MachineFeed::ReadActivity MachineFeed::liveActivity(const SystemRoot& root)
{
    // Shared pointers keep the source alive in every copy of the returned function.
    auto source = std::make_shared<LiveMachineActivity>(root);
    return [source] { return source->read(); };
}

MachineFeed::ReadMemory MachineFeed::liveMemory(const SystemRoot& root)
{
    auto facts = std::make_shared<ProcessMemoryFacts>(root);
    auto table = std::make_shared<ProcessTable>(root);
    return [facts, table] { return ProcessMemory::read(*facts, *table); };
}

void MachineFeed::refresh()
{
    // A sample still under way blocks new ones, however long it takes.
    if (m_reading)
        return;
    const double now = m_clock();
    // A clock that gives no number starts nothing.
    if (!(now - m_lastRead >= minimumInterval))
        return;
    m_reading = true;
    m_lastRead = now;
    QMetaObject::invokeMethod(m_worker, [this, feed = QPointer<MachineFeed>(this)] {
        // The feed waits for this job before it goes, so its readers are there.
        const MachineActivity activity = m_activity();
        const AppMemory apps = AppGrouping::memory(m_memory(), appLimit);
        nlohmann::json object = page(activity, apps, m_clock());
        // The result is posted back to the feed's thread; if the feed is gone by then the QPointer
        // is null and the object is dropped.
        QMetaObject::invokeMethod(feed.data(), [feed, object = std::move(object)] {
            if (!feed)
                return;
            feed->m_reading = false;
            feed->m_latest = object;
            emit feed->updated();
        });
    });
}

nlohmann::json MachineFeed::page(const MachineActivity& activity, const AppMemory& apps, double now)
{
    nlohmann::json object;
    // Seconds are truncated toward zero, so 1700.9 becomes 1700.
    object["ts"] = static_cast<std::int64_t>(std::trunc(now));
    nlohmann::json appList = nlohmann::json::array();
    // At most six apps, in the order given.
    for (std::size_t i = 0; i < apps.size() && i < appLimit; ++i)
        appList.push_back({{"app", apps[i].first.toStdString()}, {"mb", mebibytes(apps[i].second)}});
    object["apps"] = std::move(appList);

    // With no memory reading the "memory" key is left out; an unknown pressure is null.
    if (const auto& memory = activity.memory) {
        object["memory"] = {
            {"total_mb", mebibytes(memory->total)},
            {"used_mb", mebibytes(memory->used)},
            {"app_mb", mebibytes(memory->app)},
            {"wired_mb", mebibytes(memory->wired)},
            {"compressed_mb", mebibytes(memory->compressed)},
            {"cached_mb", mebibytes(memory->cached)},
            {"swap_mb", mebibytes(memory->swapUsed)},
            {"pressure", memory->pressure ? nlohmann::json(memory->pressure->toStdString()) : nlohmann::json(nullptr)},
        };
    }
    // Storage is likewise left out when unread; these sizes are divided directly, 1048576 bytes to
    // a mebibyte.
    if (const auto& storage = activity.storage) {
        constexpr std::int64_t mebibyte = 1048576;
        object["storage"] = {{"total_mb", storage->total / mebibyte}, {"free_mb", storage->available / mebibyte}};
    }
    // Unlike memory and storage, an unknown open-app count is kept as null.
    object["apps_open"] = activity.appsOpen ? nlohmann::json(*activity.appsOpen) : nlohmann::json(nullptr);
    nlohmann::json dock = nlohmann::json::array();
    for (const QString& path : activity.dockApps)
        dock.push_back(AppGrouping::appName(path).toStdString());
    object["dock_apps"] = std::move(dock);
    object["front"] = nameOrNull(activity.frontPath);
    return object;
}

} // namespace quillmere
