/*
 * Hands each service call to a thread of its own through a context object that lives there, and
 * sends the answer back to the receiver's thread. Calls queue on that thread's event loop, so they
 * run one after the other. The destructor ends the loop once the call under way returns and waits
 * for it.
 */
#include "BackgroundItemsWorker.h"

#include <QPointer>

#include <exception>

namespace quillmere {

BackgroundItemsWorker::BackgroundItemsWorker(std::unique_ptr<BackgroundItemsService> service)
    : m_service(std::move(service))
    , m_context(new QObject)
{
    m_thread.setObjectName(QStringLiteral("app.quillmere.Quillmere.background-items"));
    m_context->moveToThread(&m_thread);
    // The context is deleted on its own thread once the loop ends.
    QObject::connect(&m_thread, &QThread::finished, m_context, &QObject::deleteLater);
    m_thread.start();
}

BackgroundItemsWorker::~BackgroundItemsWorker()
{
    m_thread.quit();
    m_thread.wait();
}

void BackgroundItemsWorker::list(bool full, bool refresh, QObject* receiver, Reply reply)
{
    run([full, refresh](BackgroundItemsService& service) { return service.list(full, refresh); }, receiver,
        std::move(reply));
}

void BackgroundItemsWorker::set(const QString& id, bool on, QObject* receiver, Reply reply)
{
    run([id, on](BackgroundItemsService& service) { return service.set(id, on); }, receiver, std::move(reply));
}

void BackgroundItemsWorker::run(std::function<QByteArray(BackgroundItemsService&)> work, QObject* receiver,
                                Reply reply)
{
    // The queued call holds its own share of the service and a guarded pointer to the receiver,
    // which is checked only after the work is done.
    QMetaObject::invokeMethod(m_context, [service = m_service, work = std::move(work),
                                          receiver = QPointer<QObject>(receiver), reply = std::move(reply)] {
        Answer answer;
        try {
            answer.document = work(*service);
        } catch (const std::exception& error) {
            answer.error = QString::fromUtf8(error.what());
        }
        // The reply is queued to the receiver's thread; a receiver destroyed in the meantime gets
        // nothing.
        if (receiver)
            QMetaObject::invokeMethod(receiver.data(), [reply, answer] { reply(answer); });
    });
}

} // namespace quillmere
