#pragma once

#include "QuillmereCore/PowerMode.h"

#include <cstdint>
#include <optional>

namespace quillmere {

// What one build of the dashboard document starts from: the moment it
// describes and the battery's figures at that moment.
struct DashboardMoment {
    std::int64_t now = 0; // every window of the document is measured from it
    std::int64_t charge = 0; // percent
    PowerMode mode = PowerMode::onBattery;
    std::optional<std::int64_t> cycles; // none when the battery does not count them
    std::optional<std::int64_t> systemMilliwatts; // the whole system's draw
    std::optional<std::int64_t> designCycles;
    std::optional<std::int64_t> setupDate; // when the Mac was set up

    friend bool operator==(const DashboardMoment&, const DashboardMoment&) = default;
};

} // namespace quillmere
