#pragma once

#include "QuillmereStorage/ReadingRecord.h"

#include <cstdint>
#include <optional>

namespace quillmere::ReadingPolicy {

// A reading is kept again once this many whole seconds have passed since the
// last kept one, changed or not.
constexpr std::int64_t minuteSeconds = 60;

// Whether a new reading is worth storing after the previous stored one: always
// the first; then once a minute, or at once when the charge, the power mode,
// the dark-wake state or the thermal level changes (an unknown level differs
// from a known one). Voltage, current, power and temperature alone never do,
// so a burst of steps within a minute stores at most one reading.
bool shouldSave(const ReadingRecord& reading, const std::optional<ReadingRecord>& previous);

} // namespace quillmere::ReadingPolicy
