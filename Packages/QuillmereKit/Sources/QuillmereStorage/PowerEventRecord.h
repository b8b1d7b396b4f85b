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
    std::optional<QString> cause = std::nullopt; // as the power log gives it
    std::optional<QString> detail = std::nullopt;
    std::optional<std::int64_t> charge = std::nullopt; // percent
    std::optional<bool> onBattery = std::nullopt; // none when the event does not say

    friend bool operator==(const PowerEventRecord&, const PowerEventRecord&) = default;
};

} // namespace quillmere
