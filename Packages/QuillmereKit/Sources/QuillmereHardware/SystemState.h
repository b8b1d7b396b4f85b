#pragma once

#include <nlohmann/json.hpp>

#include <optional>

namespace quillmere {

// Kernel-side state of the machine: whether it is in a full wake with
// graphics (a wake without is a dark wake), when it last went to sleep or
// booted, and when the Mac was set up. Dates are seconds since 1970.
struct SystemState {
    // True also when the capability cannot be told.
    bool hasGraphics = true;
    // The later of the last sleep and the boot, whole seconds.
    std::optional<double> lastSleepOrBoot;
    // When the setup-done marker file was created.
    std::optional<double> setupDate;

    friend bool operator==(const SystemState&, const SystemState&) = default;
};

// Keys "hasGraphics", "lastSleepOrBoot", "setupDate"; dates as ISO-8601 text in
// UTC, whole seconds; an absent date is left out. Decoding requires
// "hasGraphics" and accepts missing dates.
void to_json(nlohmann::json& json, const SystemState& state);
void from_json(const nlohmann::json& json, SystemState& state);

// Where the system state comes from. Never fails: what cannot be read takes
// its fallback.
class SystemStateSource {
public:
    virtual ~SystemStateSource() = default;
    virtual SystemState read() const = 0;
};

} // namespace quillmere
