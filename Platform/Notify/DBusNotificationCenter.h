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
// is the notification's name. The bus brings this process only the names it
// has handlers for, and only signals sent by a process of our own user are
// delivered. A name's state is the decimal number in "notify/<name>" under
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

    // How many signals the bus has brought this process, delivered or not.
    std::uint64_t signalsReceived() const { return m_signalsReceived; }

    struct Registration;
    class Receiver;

private:
    bool startReceiving();
    bool observe(const QString& name);
    void stopObserving(const QString& name);
    bool setRule(const QString& key, bool present);
    void deliver(const QString& name);

    SystemRoot m_root;
    QDBusConnection m_connection;
    QThread m_thread;
    Receiver* m_receiver = nullptr; // lives on m_thread
    QMutex m_mutex;
    QHash<int, std::shared_ptr<Registration>> m_registrations;
    int m_nextToken = 1;
    // Handlers by the match rule that brings their signals: the name's own,
    // or (an empty key) the one for every name, for names no rule can spell.
    QHash<QString, int> m_observers;
    std::atomic<std::uint64_t> m_signalsReceived{0};
    std::atomic<std::chrono::steady_clock::rep> m_lastPost{0}; // post() runs on any thread
};

} // namespace quillmere
