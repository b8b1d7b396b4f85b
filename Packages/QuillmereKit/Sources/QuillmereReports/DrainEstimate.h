#pragma once

namespace quillmere {

// How fast the battery drains in the current on-battery session and how long
// the charge lasts at that pace, each rounded to one decimal.
struct DrainEstimate {
    double rate = 0;  // percent of charge per hour
    double hours = 0; // hours left

    friend bool operator==(const DrainEstimate&, const DrainEstimate&) = default;
};

} // namespace quillmere
