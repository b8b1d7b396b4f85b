#pragma once

#include "Platform/SystemRoot/SystemRoot.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace quillmere {

// The network interfaces of the machine being read, as the kernel's routing
// interface list describes them. Any thread may call.
class NetworkInterfaces {
public:
    // The 64-bit interface-information message: its type, its size, and the
    // byte offsets of the fields the readers use (native byte order).
    static constexpr std::uint8_t interfaceInfoType = 18;
    static constexpr std::size_t interfaceInfoSize = 160;
    static constexpr std::size_t lengthOffset = 0;      // 16-bit message length
    static constexpr std::size_t versionOffset = 2;     // 8-bit
    static constexpr std::size_t typeOffset = 3;        // 8-bit message type
    static constexpr std::size_t flagsOffset = 8;       // 32-bit interface flags
    static constexpr std::size_t indexOffset = 12;      // 16-bit interface index
    static constexpr std::size_t bytesInOffset = 96;    // 64-bit bytes received
    static constexpr std::size_t bytesOutOffset = 104;  // 64-bit bytes sent
    static constexpr std::int32_t loopbackFlag = 0x8;

    virtual ~NetworkInterfaces() = default;

    // The interface list in its 64-bit form: a sequence of messages, each
    // starting with its own length. None when the list cannot be read.
    virtual std::optional<QByteArray> interfaceList() const = 0;

    // The name of the interface with that index; none when there is no such
    // interface.
    virtual std::optional<QString> name(std::uint16_t index) const = 0;
};

// The interfaces from Linux's own files under the system root: each line of
// "proc/net/dev" becomes one interface-information message carrying the
// interface's received and sent bytes, its index from
// "sys/class/net/<name>/ifindex" and its flags from "sys/class/net/<name>/flags"
// (Linux's loopback flag is the same 0x8). An interface without those files
// has index 0 (no name to look up) and no flags.
class ProcNetworkInterfaces final : public NetworkInterfaces {
public:
    explicit ProcNetworkInterfaces(SystemRoot root);

    std::optional<QByteArray> interfaceList() const override;
    std::optional<QString> name(std::uint16_t index) const override;

private:
    std::optional<std::uint16_t> index(const QString& name) const;

    SystemRoot m_root;
};

} // namespace quillmere
