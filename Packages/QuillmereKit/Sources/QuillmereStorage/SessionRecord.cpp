/*
 * Builds a session from a single reading: start and last share its time, start and end share its
 * charge and mAh, with no id, no end and not imported.
 */
#include "QuillmereStorage/SessionRecord.h"

namespace quillmere {

SessionRecord SessionRecord::opening(std::int64_t start, PowerMode mode, bool darkWake, std::int64_t charge,
                                     std::optional<std::int64_t> mAh)
{
    return SessionRecord{
        .id = std::nullopt,
        .start = start,
        .last = start,
        .end = std::nullopt,
        .mode = mode,
        .darkWake = darkWake,
        .startCharge = charge,
        .endCharge = charge,
        .startMAh = mAh,
        .endMAh = mAh,
        .imported = false,
    };
}

} // namespace quillmere
