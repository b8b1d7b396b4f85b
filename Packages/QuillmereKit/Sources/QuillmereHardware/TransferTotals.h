#pragma once

#include "QuillmereHardware/Registry.h"

#include "Platform/NetworkInterfaces/NetworkInterfaces.h"

#include <QString>

#include <cstdint>
#include <utility>

namespace quillmere {

// The machine's cumulative byte counters: read from and written to every
// block-storage driver, received and sent over every network interface but
// loopback and tunnels. Stateless.
struct TransferTotals {
    std::uint64_t diskRead = 0;
    std::uint64_t diskWritten = 0;
    std::uint64_t networkIn = 0;
    std::uint64_t networkOut = 0;

    // Never fails: what cannot be read counts as 0.
    static TransferTotals read(const Registry& registry, const NetworkInterfaces& interfaces);

    friend bool operator==(const TransferTotals&, const TransferTotals&) = default;

private:
    // Received and sent bytes over the counted interfaces.
    static std::pair<std::uint64_t, std::uint64_t> networkTotals(const NetworkInterfaces& interfaces);
    static bool isTunnel(std::uint16_t index, const NetworkInterfaces& interfaces);
};

} // namespace quillmere
