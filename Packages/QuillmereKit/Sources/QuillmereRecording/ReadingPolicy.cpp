#include "QuillmereRecording/ReadingPolicy.h"

namespace quillmere::ReadingPolicy {

bool shouldSave(const ReadingRecord& reading, const std::optional<ReadingRecord>& previous)
{
    if (!previous)
        return true;
    // A step older than the previous reading (the clock went back) counts as
    // within the minute.
    return reading.ts - previous->ts >= minuteSeconds || reading.charge != previous->charge
        || reading.mode != previous->mode || reading.darkWake != previous->darkWake
        || reading.thermal != previous->thermal;
}

} // namespace quillmere::ReadingPolicy
