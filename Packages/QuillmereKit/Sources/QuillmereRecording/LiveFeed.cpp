/*
 * Keeps the live activity file fresh on one worker thread: requested() stamps the time and starts
 * stream() when none runs, and follow() writes one JSON document per process sample until the
 * requests fall silent, the stream ends or something throws. The mutex guards the request time,
 * the running and closing flags and the registered stream pointer, which the destructor cancels to
 * end a worker.
 */
#include "QuillmereRecording/LiveFeed.h"

#include "QuillmereCore/AtomicFile.h"
#include "QuillmereCore/Logger.h"
#include "QuillmereRecording/AppGrouper.h"
#include "QuillmereRecording/LiveActivity.h"

#include <QFileInfo>

#include <cmath>
#include <exception>
#include <limits>

namespace quillmere {
namespace {

const QLoggingCategory& liveLog()
{
    return Logger::quillmere(LogCategory::live);
}

void logStop(const char* why)
{
    qCCritical(liveLog, "Live feed stopped: %s", why);
}

} // namespace

LiveFeed::LiveFeed(Hardware hardware, QString output, Clock clock)
    : m_hardware(std::move(hardware))
    , m_output(std::move(output))
    , m_clock(std::move(clock))
    , m_lastRequest(-std::numeric_limits<double>::infinity())
{
}

LiveFeed::~LiveFeed()
{
    {
        const std::lock_guard lock(m_mutex);
        // Set with the cancel under one lock, so a worker that has not registered its stream yet
        // returns in follow() rather than starting one that nothing would cancel.
        m_closing = true;
        if (m_stream != nullptr)
            m_stream->cancel();
    }
    if (m_worker.joinable())
        m_worker.join();
}

void LiveFeed::requested(double at)
{
    const std::lock_guard lock(m_mutex);
    m_lastRequest = at;
    if (m_running || m_closing)
        return;
    m_running = true;
    // A stream that ended has nothing left to do but return.
    if (m_worker.joinable())
        m_worker.join();
    m_worker = std::thread([this] { stream(); });
}

bool LiveFeed::isRunning() const
{
    const std::lock_guard lock(m_mutex);
    return m_running;
}

void LiveFeed::stream()
{
    try {
        AtomicFile::makeFolder(QFileInfo(m_output).absolutePath());
        ProcessActivityStream activities = m_hardware.processes->stream();
        follow(activities);
        // Dropping the stream here ends the sampling before the feed counts as stopped.
    } catch (const std::exception& error) {
        logStop(error.what());
    }
    // Cleared under the lock, so the next request sees no running stream, joins this finished
    // thread and starts a new one.
    const std::lock_guard lock(m_mutex);
    m_stream = nullptr;
    m_running = false;
}

void LiveFeed::follow(ProcessActivityStream& activities)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_closing)
            return;
        m_stream = &activities;
    }
    // Whatever ends the loop, the feed's end must not cancel a stream that is gone.
    struct Forget {
        LiveFeed& feed;
        ~Forget()
        {
            const std::lock_guard lock(feed.m_mutex);
            feed.m_stream = nullptr;
        }
    } forget {*this};

    AppGrouper grouper;
    while (auto activity = activities.next()) {
        {
            const std::lock_guard lock(m_mutex);
            // Example: a request at 100 and a sample at 104.5 give 4.5 > 4, so the loop ends; a
            // clock behind the request gives a negative gap and keeps going.
            if (m_clock() - m_lastRequest > silence)
                return;
        }
        std::vector<AppUsage> apps = grouper.group(activity->processes).apps;
        if (apps.size() > mostApps)
            apps.resize(mostApps);
        const LiveActivity document {static_cast<std::int64_t>(std::trunc(activity->date)),
                                     m_hardware.temperatures->read(), std::move(apps)};
        // Rewritten every few seconds while asked: no need to wait for the disk.
        AtomicFile::write(m_output, QByteArray::fromStdString(nlohmann::json(document).dump()),
                          AtomicFile::Durability::deferred);
    }
}

} // namespace quillmere
