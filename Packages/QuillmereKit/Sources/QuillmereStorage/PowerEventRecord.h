#pragma once

#include "QuillmereCore/PowerMode.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quillmere {

// One stored sleep, wake or display event; one per second and kind.
struct PowerEventRecord {
    std::int64_t ts = 0;
    PowerEventKind kind = PowerEventKind::sleep;
    std::optional<QString> cause; // as the power log gives it
    std::optional<QString> detail;
    std::optional<std::int64_t> charge; // percent
    std::optional<bool> onBattery; // none when the event does not say

    friend bool operator==(const PowerEventRecord&, const PowerEventRecord&) = default;
};

} // namespace quillmere
