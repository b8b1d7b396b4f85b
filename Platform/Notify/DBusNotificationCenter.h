#pragma once

#include "Platform/Notify/NotificationCenter.h"
#include "Platform/SystemRoot/SystemRoot.h"

#include <QDBusConnection>
#include <QHash>
#include <QMutex>
#include <QThread>

#include <atomic>
#include <chrono>
#include <memory>

namespace quillmere {

// Notifications carried as one signal on the D-Bus session bus, whose argument
// is the notification's name. Only signals sent by a process of our own user
// are delivered. A name's state is the decimal number in "notify/<name>" under
// the system root, where the system (or a simulated Mac) keeps it; without
// such a number the state was never set.
class DBusNotificationCenter final : public NotificationCenter {
public:
    static constexpr const char* objectPath = "/app/quillmere/Notify";
    static constexpr const char* interfaceName = "app.quillmere.Notify";
    static constexpr const char* signalName = "Posted";
    // How long a sender stays reachable after its last post, so receivers can check it.
    static constexpr std::chrono::milliseconds senderCheckGrace{500};

    explicit DBusNotificationCenter(SystemRoot root = SystemRoot::fromEnvironment(),
                                    QDBusConnection connection = QDBusConnection::sessionBus());
    ~DBusNotificationCenter() override;

    DBusNotificationCenter(const DBusNotificationCenter&) = delete;
    DBusNotificationCenter& operator=(const DBusNotificationCenter&) = delete;

    NotifyStatus post(const QString& name) override;
    NotifyStatus registerDispatch(const QString& name, int& token, DispatchQueue queue, Handler handler) override;
    NotifyStatus registerCheck(const QString& name, int& token) override;
    NotifyStatus getState(int token, std::uint64_t& state) override;
    NotifyStatus cancel(int token) override;

    struct Registration;
    class Receiver;

private:
    bool startReceiving();
    void deliver(const QString& name);

    SystemRoot m_root;
    QDBusConnection m_connection;
    QThread m_thread;
    Receiver* m_receiver = nullptr; // lives on m_thread
    QMutex m_mutex;
    QHash<int, std::shared_ptr<Registration>> m_registrations;
    int m_nextToken = 1;
    std::atomic<std::chrono::steady_clock::rep> m_lastPost{0}; // post() runs on any thread
};

} // namespace quillmere
