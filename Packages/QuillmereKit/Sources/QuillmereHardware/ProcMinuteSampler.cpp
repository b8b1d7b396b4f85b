/*
 * Turns ProcProcessSampler readings into minute samples. Under a lock, minute() pairs the reading
 * left by the previous sample with a fresh one. sample() wraps that result, or its exception, in a
 * future that is already finished.
 */
#include "QuillmereHardware/ProcMinuteSampler.h"

#include "QuillmereHardware/MinuteProcessSampler.h"

#include <QPromise>

#include <thread>

namespace quillmere {

ProcMinuteSampler::ProcMinuteSampler(SystemRoot root)
    : ProcMinuteSampler(std::make_shared<const ProcProcessSampler>(std::move(root)))
{
}

// m_reader is built from *m_sampler, so m_sampler must stay declared before it; the shared pointer
// keeps the sampler alive as long as the reader.
ProcMinuteSampler::ProcMinuteSampler(std::shared_ptr<const ProcProcessSampler> sampler)
    : m_sampler(std::move(sampler))
    , m_reader(*m_sampler)
{
}

QFuture<ProcessActivity> ProcMinuteSampler::sample()
{
    QPromise<ProcessActivity> promise;
    QFuture<ProcessActivity> future = promise.future();
    promise.start();
    try {
        promise.addResult(minute());
    } catch (...) {
        promise.setException(std::current_exception());
    }
    promise.finish();
    return future;
}

ProcessActivity ProcMinuteSampler::minute()
{
    const std::lock_guard hold(m_lock);
    // A failed reading leaves no start behind: the next sample starts afresh.
    std::optional<ProcProcessSampler::Reading> before = std::exchange(m_last, std::nullopt);
    ProcProcessSampler::Reading now = m_reader.read();
    const double span = before ? now.startedAt - before->startedAt : 0;
    // A first sample, or one whose stored reading is out of range (say 120 seconds old after a
    // skipped sweep), drops that reading and measures one second instead.
    if (!before || span < MinuteProcessSampler::shortestSpan || span > MinuteProcessSampler::longestSpan) {
        before = std::move(now);
        std::this_thread::sleep_for(ProcProcessSampler::oneShotSpan);
        now = m_reader.read();
    }
    ProcessActivity activity = m_sampler->activity(*before, now);
    m_last = std::move(now);
    return activity;
}

ProcessActivityStream ProcMinuteSampler::stream()
{
    return ProcProcessSampler(*m_sampler).stream();
}

} // namespace quillmere
