#pragma once

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillmere {

// The login manager of a Linux machine ("org.freedesktop.login1" on the
// system bus): the calls the readers make of it. The bus is a parameter,
// so a test can put a login manager of its own on a bus of its own.
class LoginManager {
public:
    static constexpr const char* service = "org.freedesktop.login1";
    static constexpr const char* objectPath = "/org/freedesktop/login1";
    static constexpr const char* interfaceName = "org.freedesktop.login1.Manager";
    // The manager answers at once; a hung one must not hold a reader for the
    // bus's own default of 25 seconds.
    static constexpr std::chrono::milliseconds callTimeout {5000};
    // The manager itself takes no more than 8192 inhibitors by default.
    static constexpr std::size_t inhibitorLimit = 8192;

    // One inhibitor as the manager lists it.
    struct Inhibitor {
        QString what; // what it holds off, ":"-separated: "sleep", "idle", "shutdown", …
        QString who;  // who holds it, as the holder says
        QString why;  // why, as the holder says
        QString mode; // "block" or "delay"
        std::uint32_t uid = 0;
        std::uint32_t pid = 0;
        friend bool operator==(const Inhibitor&, const Inhibitor&) = default;
    };

    // Whether every session is idle, and since when.
    struct IdleHint {
        bool idle = false;
        // Microseconds on the monotonic clock; 0 when the manager does not know.
        std::uint64_t sinceMonotonic = 0;
        friend bool operator==(const IdleHint&, const IdleHint&) = default;
    };

    explicit LoginManager(QDBusConnection bus = QDBusConnection::systemBus());

    // The manager's ListInhibitors, the first inhibitorLimit of them. None when
    // there is no bus or manager, the call fails or times out, or the answer
    // is not the list of (what, who, why, mode, uid, pid) the call returns.
    std::optional<std::vector<Inhibitor>> listInhibitors() const;

    // The manager's IdleHint and IdleSinceHintMonotonic properties. None when
    // there is no bus or manager, or either is missing or of another type.
    std::optional<IdleHint> idleHint() const;

    // The manager's Inhibit: holds off what ("sleep", …) in mode ("delay" or
    // "block") until the returned descriptor is closed (its last copy goes).
    // None when there is no bus or manager, or the manager refuses.
    std::optional<QDBusUnixFileDescriptor> inhibit(const QString& what, const QString& who, const QString& why,
                                                   const QString& mode) const;

private:
    // A property of the manager's interface; invalid when it cannot be read.
    QVariant property(const QString& name) const;

    QDBusConnection m_bus;
};

} // namespace quillmere
