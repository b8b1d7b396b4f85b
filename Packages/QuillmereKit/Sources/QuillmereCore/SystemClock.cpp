/*
 * Returns system_clock's time since its epoch as seconds in a double, fractions included.
 */
#include "QuillmereCore/SystemClock.h"

#include <chrono>

namespace quillmere {

double systemClockSeconds()
{
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration<double>(sinceEpoch).count();
}

} // namespace quillmere
