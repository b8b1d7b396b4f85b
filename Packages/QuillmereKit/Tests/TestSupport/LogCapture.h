/*
 * Captures Qt log messages while one instance lives. The constructor empties a shared list and
 * installs a handler that appends "category: text" under a mutex, and the destructor reinstalls
 * the handler that was there before. All state is static, so a new instance clears the list that
 * any other live instance reads.
 */
#pragma once

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

namespace quillmere::test {

// Collects the messages logged while it lives, as "category: text".
class LogCapture {
public:
    LogCapture()
    {
        {
            QMutexLocker lock(&s_mutex);
            // Cleared before the handler goes in, so messages from an earlier capture never appear
            // in this one.
            s_messages.clear();
        }
        s_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture() { qInstallMessageHandler(s_previous); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList messages() const
    {
        QMutexLocker lock(&s_mutex);
        return s_messages;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext& context, const QString& message)
    {
        QMutexLocker lock(&s_mutex);
        s_messages.append(QString::fromUtf8(context.category) + QStringLiteral(": ") + message);
    }

    static inline QtMessageHandler s_previous = nullptr;
    static inline QMutex s_mutex;
    static inline QStringList s_messages;
};

} // namespace quillmere::test
