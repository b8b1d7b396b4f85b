#pragma once

#include <QObject>

#include <functional>

namespace quillmere {

// Tells a thread that work elsewhere has ended: finish() may be called on
// any thread, and done then runs on the thread of context, unless context is
// gone by then (Qt drops the queued call with it).
class Completion : public QObject {
    Q_OBJECT
public:
    Completion(QObject* context, std::function<void()> done)
    {
        connect(this, &Completion::finished, context, std::move(done), Qt::QueuedConnection);
    }
    void finish() { emit finished(); }

signals:
    void finished();
};

} // namespace quillmere
