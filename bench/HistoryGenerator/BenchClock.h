#pragma once

#include <QString>

#include <time.h>

#include <string>

namespace quillmere::bench {

// The CPU time this process has used, in seconds: every thread's.
inline double cpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

inline std::string milliseconds(double seconds)
{
    return QString::number(seconds * 1000, 'f', 3).toStdString() + " ms";
}

} // namespace quillmere::bench
