#pragma once

#include "Platform/Notify/NotificationCenter.h"
#include "Platform/PowerNotifications/KernelUevents.h"

#include <QDBusConnection>
#include <QHash>
#include <QMutex>
#include <QObject>

#include <memory>

namespace quillmere {

// The system's power and thermal notifications of a Linux machine, under the
// names a Mac gives them: power-supply and thermal events from the kernel, and
// the login manager's announcement that the machine goes to sleep or woke up
// for the system power state. Every other name goes to the inner center.
class LinuxPowerNotificationCenter final : public NotificationCenter {
public:
    LinuxPowerNotificationCenter(std::shared_ptr<NotificationCenter> inner, QDBusConnection systemBus);
    ~LinuxPowerNotificationCenter() override;

    NotifyStatus post(const QString& name) override;
    // Fails for the system power state when the login manager cannot be
    // watched, and for the kernel's names when its events cannot be read.
    NotifyStatus registerDispatch(const QString& name, int& token, DispatchQueue queue, Handler handler) override;
    NotifyStatus registerCheck(const QString& name, int& token) override;
    NotifyStatus getState(int token, std::uint64_t& state) override;
    NotifyStatus cancel(int token) override;

    // Runs the handlers registered for these names.
    void deliver(const QStringList& names);

private:
    struct Registration {
        QString name;
        DispatchQueue queue;
        Handler handler;
    };

    bool watchLoginManager();
    bool watchKernel();

    std::shared_ptr<NotificationCenter> m_inner;
    QDBusConnection m_systemBus;
    std::unique_ptr<QObject> m_sleepReceiver;
    std::unique_ptr<KernelUevents> m_uevents;
    QMutex m_mutex;
    QHash<int, Registration> m_registrations;
    // Above the inner center's tokens, so the two never meet.
    int m_nextToken = 1 << 30;
};

// Receives the login manager's PrepareForSleep signal.
class SleepAnnouncements : public QObject {
    Q_OBJECT
public:
    explicit SleepAnnouncements(LinuxPowerNotificationCenter* center)
        : m_center(center)
    {
    }

public slots:
    void prepareForSleep(bool starting);

private:
    LinuxPowerNotificationCenter* m_center;
};

} // namespace quillmere
