#pragma once

#include "QuillmereCore/Alert.h"
#include "QuillmereCore/NightSummary.h"
#include "QuillmereCore/Settings.h"

#include <cstdint>
#include <optional>

namespace quillmere::NightAlert {

// A night found later than this many seconds after it ended is never announced.
inline constexpr std::int64_t freshFor = 10800;

struct Decision {
    std::optional<Alert> alert;             // to post, when present
    std::optional<std::int64_t> reported;   // the night now handled, to remember as lastReported

    friend bool operator==(const Decision&, const Decision&) = default;
};

// Whether to announce the night: once per night (lastReported is the end of
// the last night handled), only while it is fresh, and only when the user's
// switch for its kind of night is on. A fresh, newer night comes back as
// reported whether or not it made an alert. now is in seconds since 1970.
Decision decide(const std::optional<NightSummary>& summary, const Settings& settings,
                std::optional<std::int64_t> lastReported, double now);

} // namespace quillmere::NightAlert
