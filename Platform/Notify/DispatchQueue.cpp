#include "Platform/Notify/DispatchQueue.h"

#include <QThreadPool>

namespace quillmere {

DispatchQueue DispatchQueue::global()
{
    return DispatchQueue();
}

DispatchQueue DispatchQueue::onThreadOf(QObject* context)
{
    DispatchQueue queue;
    queue.m_global = false;
    queue.m_context = context;
    return queue;
}

void DispatchQueue::async(std::function<void()> work) const
{
    if (m_global) {
        QThreadPool::globalInstance()->start(std::move(work));
        return;
    }
    // A queue whose object is gone runs nothing, as a released queue would.
    if (QObject* context = m_context.data())
        QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

} // namespace quillmere
