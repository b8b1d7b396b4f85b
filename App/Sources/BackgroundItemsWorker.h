#pragma once

#include "BackgroundItemsService.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>
#include <optional>

namespace quillmere {

// Runs a BackgroundItemsService on a thread of its own, one call after the
// other, so that the main thread only waits for the answers. Answers come back
// on the receiver's thread; a receiver gone by then gets none.
class BackgroundItemsWorker {
public:
    // The encoded listing, or the text of the error that stopped the call.
    struct Answer {
        std::optional<QByteArray> document;
        QString error;
    };
    using Reply = std::function<void(const Answer&)>;

    explicit BackgroundItemsWorker(std::unique_ptr<BackgroundItemsService> service);
    // Waits for the call under way, if any.
    ~BackgroundItemsWorker();

    BackgroundItemsWorker(const BackgroundItemsWorker&) = delete;
    BackgroundItemsWorker& operator=(const BackgroundItemsWorker&) = delete;

    void list(bool full, bool refresh, QObject* receiver, Reply reply);
    void set(const QString& id, bool on, QObject* receiver, Reply reply);

private:
    void run(std::function<QByteArray(BackgroundItemsService&)> work, QObject* receiver, Reply reply);

    std::shared_ptr<BackgroundItemsService> m_service;
    QThread m_thread;
    QObject* m_context; // lives on m_thread
};

} // namespace quillmere
