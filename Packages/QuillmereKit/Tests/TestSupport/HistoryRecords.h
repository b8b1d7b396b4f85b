#pragma once

// Records of the history as the tests write them, for the tests of every
// module that reads the history.
#include "QuillmereStorage/ReadingRecord.h"
#include "QuillmereStorage/SessionRecord.h"

#include <cstdint>

namespace quillmere::test {

// A closed session, awake, without capacities.
inline SessionRecord session(std::int64_t start, std::int64_t last, PowerMode mode, std::int64_t startCharge,
                             std::int64_t endCharge, bool imported = false)
{
    SessionRecord record;
    record.start = start;
    record.last = last;
    record.end = last;
    record.mode = mode;
    record.startCharge = startCharge;
    record.endCharge = endCharge;
    record.imported = imported;
    return record;
}

inline ReadingRecord reading(std::int64_t ts, std::int64_t charge, PowerMode mode = PowerMode::onBattery)
{
    ReadingRecord record;
    record.ts = ts;
    record.charge = charge;
    record.mode = mode;
    return record;
}

} // namespace quillmere::test
