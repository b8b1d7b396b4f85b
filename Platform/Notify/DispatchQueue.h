#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

namespace quillmere {

// Where asynchronous work runs: the shared pool of worker threads, or the
// thread of one object (a serial queue that ends with the object).
class DispatchQueue {
public:
    static DispatchQueue global();
    static DispatchQueue onThreadOf(QObject* context);

    // Runs work later, never on the calling stack.
    void async(std::function<void()> work) const;

private:
    DispatchQueue() = default;
    bool m_global = true;
    QPointer<QObject> m_context;
};

} // namespace quillmere
