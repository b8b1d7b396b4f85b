#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace quillmere {

// The machine's figures at one app sweep; any of them may be unknown. With
// none known it is the empty state.
struct MachineState {
    std::optional<std::int64_t> memoryPressure; // the level as the recorder sets it
    std::optional<double> memoryUsed; // percent of the total
    std::optional<double> memoryCompressed; // percent of the total
    std::optional<std::int64_t> swapMB;
    std::optional<std::int64_t> appsOpen;
    std::optional<QString> frontApp; // the frontmost app's name
    std::optional<std::int64_t> idleSeconds; // since the last user input

    friend bool operator==(const MachineState&, const MachineState&) = default;
};

} // namespace quillmere
