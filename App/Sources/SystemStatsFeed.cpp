/*
 * Runs sampling jobs on a worker object that lives on the feed's own thread, and carries each
 * encoded result back to the feed's thread. The constructor starts the thread and the timer, then
 * asks for a first sample. tick and startSample share the m_reading flag, so at most one job is
 * queued or running at a time. Once stop has cleared m_timer, both become no-ops. Each job calls
 * the shared sample, encodes it through snakeCased, and posts a callback back to the feed, which
 * clears the flag and then hands the text to deliver.
 */
#include "SystemStatsFeed.h"

#include "QuillmereHardware/SystemStatsReader.h"

#include <QPointer>

#include <cmath>

namespace quillmere {
namespace {

// "memoryDetail" becomes "memory_detail"; false when a number is not finite.
bool snakeCased(const nlohmann::json& source, nlohmann::json& target)
{
    if (source.is_object()) {
        target = nlohmann::json::object();
        for (const auto& [key, value] : source.items()) {
            std::string name;
            // Only ASCII capitals change, and other bytes pass through unchanged; a leading
            // capital gives a leading underscore ("Name" becomes "_name"), and "CPU" becomes
            // "_c_p_u".
            for (const char c : key) {
                if (c >= 'A' && c <= 'Z') {
                    name += '_';
                    name += static_cast<char>(c - 'A' + 'a');
                } else {
                    name += c;
                }
            }
            // Two keys that fold to the same name write one entry, and the later one in iteration
            // order replaces the earlier.
            if (!snakeCased(value, target[name]))
                return false;
        }
        return true;
    }
    if (source.is_array()) {
        target = nlohmann::json::array();
        for (const auto& element : source) {
            // A placeholder is appended first so that the recursion can fill the element where it
            // stands.
            target.push_back(nullptr);
            if (!snakeCased(element, target.back()))
                return false;
        }
        return true;
    }
    // Integers and other values are copied as they are.
    if (source.is_number_float() && !std::isfinite(source.get<double>()))
        return false;
    target = source;
    return true;
}

} // namespace

SystemStatsFeed::SystemStatsFeed(Sample sample, ShouldRead shouldRead, Deliver deliver, int interval,
                                 QObject* parent)
    : QObject(parent)
    , m_sample(std::make_shared<Sample>(std::move(sample)))
    , m_shouldRead(std::move(shouldRead))
    , m_deliver(std::move(deliver))
    , m_timer(std::make_unique<QTimer>())
    , m_worker(new QObject)
{
    m_thread.setObjectName(QStringLiteral("app.quillmere.Quillmere.system-stats"));
    m_worker->moveToThread(&m_thread);
    // The worker is deleted once the thread's loop has ended.
    connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread.start();

    m_timer->setInterval(interval);
    // A coarse timer lets ticks drift a little in exchange for fewer wakeups.
    m_timer->setTimerType(Qt::CoarseTimer);
    connect(m_timer.get(), &QTimer::timeout, this, &SystemStatsFeed::tick);
    m_timer->start();
    // The first sample does not wait for the page.
    startSample();
}

SystemStatsFeed::~SystemStatsFeed()
{
    stop();
    m_thread.quit();
    m_thread.wait();
}

SystemStatsFeed::Sample SystemStatsFeed::readerSample(const SystemRoot& root)
{
    // The lambda holds the reader, so the reader lives as long as any copy of the sample.
    auto reader = std::make_shared<SystemStatsReader>(SystemStatsReader::Sources::of(root));
    return [reader] { return reader->read(); };
}

std::optional<QString> SystemStatsFeed::encode(const SystemStats& stats)
{
    nlohmann::json cased;
    if (!snakeCased(nlohmann::json(stats), cased))
        return std::nullopt;
    return QString::fromStdString(cased.dump());
}

void SystemStatsFeed::stop()
{
    m_timer.reset();
}

void SystemStatsFeed::tick()
{
    // The flag and the timer are checked before shouldRead, so the owner's predicate is not called
    // while a sample is under way or after stop.
    if (m_reading || !m_timer)
        return;
    if (!m_shouldRead())
        return;
    startSample();
}

void SystemStatsFeed::startSample()
{
    if (m_reading || !m_timer)
        return;
    m_reading = true;
    // The job copies the shared pointer, so the sample stays alive while the job runs.
    QMetaObject::invokeMethod(m_worker, [sample = m_sample, feed = QPointer<SystemStatsFeed>(this)] {
        const std::optional<QString> text = encode((*sample)());
        // The feed waits for this job before it goes, so it is still there.
        QMetaObject::invokeMethod(feed.data(), [feed, text] {
            if (!feed)
                return;
            // The flag is cleared even when nothing is delivered, so a failed encode does not
            // block later ticks.
            feed->m_reading = false;
            // A sample that ends after the feed stopped is dropped.
            if (text && feed->m_timer)
                feed->m_deliver(*text);
        });
    });
}

} // namespace quillmere
