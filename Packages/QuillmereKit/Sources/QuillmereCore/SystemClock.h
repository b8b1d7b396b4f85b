#pragma once

namespace quillmere {

// Seconds since 1970 by the system's real-time clock, which the user or the
// network may set. What every reader of the time of day takes by default; a
// test passes its own clock instead.
double systemClockSeconds();

} // namespace quillmere
