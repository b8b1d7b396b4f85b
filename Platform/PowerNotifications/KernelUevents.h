#pragma once

#include <QByteArray>
#include <QStringList>

#include <functional>
#include <thread>

namespace quillmere {

// The notification names a kernel event of the power-supply or thermal class
// stands for: a battery's change is a change of the power sources and of the
// charge, an adapter's a change of the power sources and of the source in use,
// a thermal zone's a change of the thermal pressure. Empty for every other
// event and for anything that is no kernel event message.
QStringList powerNotificationNames(QByteArrayView message);

// Listens to the kernel's device events (a netlink socket of the uevent
// family, which any user may read) on a thread of its own and hands the names
// of each power or thermal event to a callback on that thread.
class KernelUevents {
public:
    using Callback = std::function<void(const QStringList& names)>;

    explicit KernelUevents(Callback callback);
    ~KernelUevents();

    KernelUevents(const KernelUevents&) = delete;
    KernelUevents& operator=(const KernelUevents&) = delete;

    // Whether the socket could be opened; without it nothing is ever reported.
    bool isListening() const { return m_socket >= 0; }

private:
    void run();

    Callback m_callback;
    int m_socket = -1;
    int m_stop = -1;
    std::thread m_thread;
};

} // namespace quillmere
