#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace quillmere {

// The machine's figures at one app sweep; any of them may be unknown. With
// none known it is the empty state.
struct MachineState {
    std::optional<std::int64_t> memoryPressure = std::nullopt; // the level as the recorder sets it
    std::optional<double> memoryUsed = std::nullopt; // percent of the total
    std::optional<double> memoryCompressed = std::nullopt; // percent of the total
    std::optional<std::int64_t> swapMB = std::nullopt;
    std::optional<std::int64_t> appsOpen = std::nullopt;
    std::optional<QString> frontApp = std::nullopt; // the frontmost app's name
    std::optional<std::int64_t> idleSeconds = std::nullopt; // since the last user input

    friend bool operator==(const MachineState&, const MachineState&) = default;
};

} // namespace quillmere
