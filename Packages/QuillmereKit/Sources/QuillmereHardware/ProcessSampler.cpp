/*
 * Picks the platform's sampler and lets samplers run one blocking sample on Qt's global thread
 * pool, handing the result back through a QFuture.
 */
#include "QuillmereHardware/ProcessSampler.h"

#include "QuillmereHardware/ProcProcessSampler.h"
#include "QuillmereHardware/TopProcessSampler.h"

#include <QPromise>
#include <QThreadPool>

namespace quillmere {

std::shared_ptr<ProcessSampler> ProcessSampler::forSystem(const SystemRoot& root)
{
    if (root.isMac())
        return std::make_shared<TopProcessSampler>(root);
    return std::make_shared<ProcProcessSampler>(root);
}

QFuture<ProcessActivity> ProcessSampler::onPool(std::function<ProcessActivity()> work)
{
    auto promise = std::make_shared<QPromise<ProcessActivity>>();
    QFuture<ProcessActivity> future = promise->future();
    // The promise is started before the task is queued, so the future already counts as running
    // and anyone waiting on it blocks until finish.
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        try {
            promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}

ProcessActivityStream ProcessSampler::stream()
{
    return stream(streamInterval);
}

} // namespace quillmere
