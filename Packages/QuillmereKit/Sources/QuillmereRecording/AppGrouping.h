#pragma once

#include "QuillmereHardware/ProcessMemory.h"
#include "QuillmereHardware/ProcessSample.h"
#include "QuillmereStorage/AppUsage.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

// People think in apps, the process sampler in executable paths: these rules
// name the app a path belongs to (its outermost application bundle), the path
// whose icon shows that app, and add up the figures of one app's processes.
// Pure functions; any thread may call them.
namespace quillmere::AppGrouping {

// Process names shown under another app name.
const std::map<QString, QString>& aliases();

// "iOS Simulator" for the simulator's processes; otherwise the outermost
// bundle's name without ".app", or the path's last component, as the alias
// table shows it.
QString appName(const QString& path);

// The simulator app for its processes; otherwise the outermost bundle, or the
// path itself outside any bundle.
QString iconPath(const QString& path);

// Both of the above, worked out in one pass over the path.
struct Naming {
    QString app;
    QString icon;
};
Naming naming(const QString& path);

struct Grouped {
    // One per app, highest rounded energy first, then by name.
    std::vector<AppUsage> apps;
    // App name to its icon path, as the first process seen of the app gives it.
    std::map<QString, QString> iconPaths;
};

// The samples' CPU, energy and GPU summed per app, each rounded to one
// decimal (halves away from zero).
Grouped group(const std::vector<ProcessSample>& samples);

// Bytes per app, most first then by name, at most limit of them.
std::vector<std::pair<QString, std::uint64_t>> memory(const std::vector<ProcessMemory::Process>& processes,
                                                       std::size_t limit);

} // namespace quillmere::AppGrouping
