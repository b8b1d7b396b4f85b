/*
 * Turns the kernel's device events into power notification names. The constructor opens a netlink
 * socket bound to the kernel's group plus an eventfd, then starts a thread in run() that polls
 * both. Each datagram from the kernel is parsed by powerNotificationNames, and any names go to the
 * callback on that thread. The destructor writes to the eventfd to end the loop and joins the
 * thread before closing the descriptors it uses.
 */
#include "Platform/PowerNotifications/KernelUevents.h"

#include "Platform/Notify/PowerNotificationNames.h"

#include <linux/netlink.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace quillmere {

namespace {

// The multicast group of the kernel's own messages (the device manager
// re-broadcasts on another group in its own format).
constexpr unsigned kernelGroup = 1;

using namespace PowerNotificationNames;

} // namespace

QStringList powerNotificationNames(QByteArrayView message)
{
    // "ACTION@DEVPATH" and then NUL-separated "KEY=value" fields.
    const qsizetype headerEnd = message.indexOf('\0');
    // No NUL at all (-1) or an empty header means no header to read, and a header without '@',
    // such as a device manager message, is no kernel event either.
    if (headerEnd <= 0 || !message.first(headerEnd).contains('@'))
        return {};
    QByteArrayView subsystem;
    QByteArrayView type;
    qsizetype start = headerEnd + 1;
    // The last field may lack its closing NUL, so its end falls back to the message's end; 10 and
    // 18 are the lengths of the two prefixes.
    while (start < message.size()) {
        qsizetype end = message.indexOf('\0', start);
        if (end < 0)
            end = message.size();
        const QByteArrayView field = message.sliced(start, end - start);
        if (field.startsWith("SUBSYSTEM="))
            subsystem = field.sliced(10);
        else if (field.startsWith("POWER_SUPPLY_TYPE="))
            type = field.sliced(18);
        start = end + 1;
    }
    if (subsystem == "thermal")
        return {QString::fromLatin1(thermalPressure)};
    if (subsystem != "power_supply")
        return {};
    // Any other power_supply event, Mains, USB or one with no type given, counts as an adapter's.
    if (type == "Battery")
        return {QString::fromLatin1(powerSources), QString::fromLatin1(percent)};
    return {QString::fromLatin1(powerSources), QString::fromLatin1(powerSource)};
}

KernelUevents::KernelUevents(Callback callback)
    : m_callback(std::move(callback))
{
    m_socket = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
    if (m_socket < 0)
        return;
    sockaddr_nl address {};
    address.nl_family = AF_NETLINK;
    address.nl_groups = kernelGroup;
    m_stop = ::eventfd(0, EFD_CLOEXEC);
    // If the eventfd or bind fails, no thread starts and the socket is closed, so isListening
    // reports false; an opened eventfd is left for the destructor to close.
    if (m_stop < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(m_socket);
        m_socket = -1;
        return;
    }
    m_thread = std::thread([this] { run(); });
}

KernelUevents::~KernelUevents()
{
    if (m_thread.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(m_stop, &one, sizeof one);
        m_thread.join();
    }
    if (m_socket >= 0)
        ::close(m_socket);
    if (m_stop >= 0)
        ::close(m_stop);
}

void KernelUevents::run()
{
    std::array<char, 8192> buffer;
    pollfd waits[2] = {{m_socket, POLLIN, 0}, {m_stop, POLLIN, 0}};
    for (;;) {
        // The wait has no timeout; a signal restarts it, and any other error ends the thread.
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The stop is checked before reading, so pending events never delay the shutdown.
        if (waits[1].revents != 0)
            return;
        sockaddr_nl sender {};
        socklen_t senderSize = sizeof sender;
        // With MSG_DONTWAIT a wakeup with nothing to read returns at once and is skipped, instead
        // of blocking past a stop request.
        const ssize_t size = ::recvfrom(m_socket, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                        reinterpret_cast<sockaddr*>(&sender), &senderSize);
        // Only the kernel (port 0) speaks for the hardware; a message from a
        // process, or one cut off by the buffer, is ignored.
        if (size <= 0 || std::size_t(size) >= buffer.size() || sender.nl_pid != 0)
            continue;
        const QStringList names = powerNotificationNames(QByteArrayView(buffer.data(), size));
        if (!names.isEmpty())
            m_callback(names);
    }
}

} // namespace quillmere
