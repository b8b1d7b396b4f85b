#include "QuillmereHardware/MinuteProcessSampler.h"

#include <QPromise>

#include <thread>
#include <utility>

namespace quillmere {

// The minute stream and the thread that reads it.
struct MinuteProcessSampler::Reader {
    std::shared_ptr<ProcessActivityStream> stream;
    std::thread thread;

    ~Reader()
    {
        if (thread.joinable())
            thread.join();
    }
};

MinuteProcessSampler::MinuteProcessSampler(SystemRoot root)
    : MinuteProcessSampler(ProcessSampler::forSystem(root), systemClockSeconds)
{
}

MinuteProcessSampler::MinuteProcessSampler(std::shared_ptr<ProcessSampler> top, ActivityClock clock)
    : m_top(std::move(top))
    , m_clock(std::move(clock))
    , m_executor(std::make_unique<QObject>())
{
    m_thread.setObjectName(QStringLiteral("MinuteProcessSampler"));
    m_executor->moveToThread(&m_thread);
    m_thread.start();
}

MinuteProcessSampler::~MinuteProcessSampler()
{
    // Take the reader off the executor, then end its stream and wait for it here:
    // what it posts on its way out finds no reader and changes nothing.
    std::shared_ptr<Reader> reader;
    QMetaObject::invokeMethod(
        m_executor.get(),
        [&] {
            m_closing = true;
            reader = std::exchange(m_reader, nullptr);
        },
        Qt::BlockingQueuedConnection);
    if (reader) {
        reader->stream->cancel();
        reader.reset();
    }
    // Quit after the work already posted, so that no waiting sample() is lost.
    post([this] { m_thread.quit(); });
    m_thread.wait();
}

template <typename Work>
void MinuteProcessSampler::post(Work&& work) const
{
    QMetaObject::invokeMethod(m_executor.get(), std::forward<Work>(work), Qt::QueuedConnection);
}

QFuture<ProcessActivity> MinuteProcessSampler::sample()
{
    auto promise = std::make_shared<QPromise<ProcessActivity>>();
    QFuture<ProcessActivity> future = promise->future();
    promise->start();
    post([this, promise] {
        startIfNeeded();
        if (auto minute = handOut()) {
            promise->addResult(std::move(*minute));
            promise->finish();
            return;
        }
        // The one-shot sample runs on its own thread, off the executor.
        m_top->sample().then(QtFuture::Launch::Sync, [promise](QFuture<ProcessActivity> oneShot) {
            try {
                promise->addResult(oneShot.result());
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        });
    });
    return future;
}

ProcessActivityStream MinuteProcessSampler::stream()
{
    return m_top->stream();
}

MinuteProcessSampler::Status MinuteProcessSampler::status() const
{
    Status status;
    QMetaObject::invokeMethod(
        m_executor.get(),
        [&] {
            status = {m_reader != nullptr, m_latest ? std::optional(m_latest->date) : std::nullopt, m_latestSpan,
                      m_handedOut};
        },
        Qt::BlockingQueuedConnection);
    return status;
}

void MinuteProcessSampler::startIfNeeded()
{
    if (m_reader || m_closing)
        return;
    // A stream that ended soon after its start (a tool that cannot run, an
    // unreadable /proc) would end as soon again: wait a minute before the next
    // try. A clock set back counts as time passed.
    const double now = m_clock();
    if (m_lastStart && now >= *m_lastStart && now - *m_lastStart < restartInterval)
        return;
    m_lastStart = now;
    auto reader = std::make_shared<Reader>();
    reader->stream = std::make_shared<ProcessActivityStream>(m_top->stream(minuteInterval));
    const std::uint64_t id = ++m_readersStarted;
    reader->thread = std::thread([this, id, stream = reader->stream] {
        try {
            while (auto activity = stream->next())
                post([this, id, activity = std::move(*activity)]() mutable { arrived(id, std::move(activity)); });
        } catch (...) {
            // The minute stream's failure only resets the state: sample() falls
            // back to one-shot samples until a new stream runs.
        }
        post([this, id] { ended(id); });
    });
    m_reader = std::move(reader);
}

std::optional<ProcessActivity> MinuteProcessSampler::handOut()
{
    if (!m_latest || !m_latestSpan || m_handedOut == m_latest->date)
        return std::nullopt;
    const double span = *m_latestSpan;
    const double age = m_clock() - m_latest->date;
    if (!(span >= shortestSpan && span <= longestSpan) || !(age >= 0 && age <= oldestAge))
        return std::nullopt;
    m_handedOut = m_latest->date;
    return m_latest;
}

bool MinuteProcessSampler::isCurrent(std::uint64_t reader) const
{
    return m_reader && reader == m_readersStarted;
}

void MinuteProcessSampler::arrived(std::uint64_t from, ProcessActivity activity)
{
    if (!isCurrent(from))
        return;
    m_latestSpan = m_latest ? std::optional(activity.date - m_latest->date) : std::nullopt;
    m_latest = std::move(activity);
}

void MinuteProcessSampler::ended(std::uint64_t from)
{
    if (!isCurrent(from))
        return;
    // The reader's thread has nothing left to do but return: joining is brief.
    m_reader.reset();
    m_latest.reset();
    m_latestSpan.reset();
}

} // namespace quillmere
