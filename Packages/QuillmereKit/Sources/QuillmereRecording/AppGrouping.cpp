/*
 * Names the app a process belongs to from its executable path alone. Simulator processes fold into
 * one app; others take the outermost ".app" bundle or the file name, passed through the alias
 * table. naming() does the work, and appName() and iconPath() each return one half of it. group()
 * hands the samples to a fresh AppGrouper, so nothing is remembered between calls. memory() adds
 * up bytes by app name.
 */
#include "QuillmereRecording/AppGrouping.h"
#include "QuillmereRecording/AppGrouper.h"

#include <algorithm>
#include <array>
#include <optional>

namespace quillmere::AppGrouping {
namespace {

// Every simulator process gets this bundle as its icon, wherever it ran from.
const QString simulatorApp = QStringLiteral("/Applications/Xcode.app/Contents/Developer/Applications/Simulator.app");

bool isSimulator(const QString& path)
{
    static const std::array<QString, 3> markers {QStringLiteral("/CoreSimulator/"), QStringLiteral("/iOS.simruntime/"),
                                                 QStringLiteral("/Simulator.app/")};
    // The marker may sit anywhere in the path.
    return std::any_of(markers.begin(), markers.end(), [&](const QString& marker) { return path.contains(marker); });
}

// The path up to and including the first ".app" that ends a component: one
// followed by "/" or ending the path, so that "Thing.appex" is no bundle.
std::optional<QString> outermostBundle(const QString& path)
{
    static const QString suffix = QStringLiteral(".app");
    // The search goes on after each match it turns down: in "/A/Thing.appex/Contents/Foo.app/x" it
    // passes over ".appex" and returns "/A/Thing.appex/Contents/Foo.app".
    for (qsizetype at = path.indexOf(suffix); at >= 0; at = path.indexOf(suffix, at + suffix.size())) {
        const qsizetype end = at + suffix.size();
        if (end == path.size() || path[end] == u'/')
            return path.first(end);
    }
    return std::nullopt;
}

QString lastComponent(const QString& path)
{
    // With no slash, lastIndexOf gives -1 and the whole path comes back.
    return path.sliced(path.lastIndexOf(u'/') + 1);
}

} // namespace

const std::map<QString, QString>& aliases()
{
    static const std::map<QString, QString> table {{QStringLiteral("claude"), QStringLiteral("Claude Code")}};
    return table;
}

Naming naming(const QString& path)
{
    if (isSimulator(path))
        return {QStringLiteral("iOS Simulator"), simulatorApp};
    const std::optional<QString> bundle = outermostBundle(path);
    // chopped(4) drops ".app", so "/Applications/Safari.app" gives "Safari". The alias lookup
    // matches the exact name, case included.
    const QString name = bundle ? lastComponent(*bundle).chopped(4) : lastComponent(path);
    const auto alias = aliases().find(name);
    return {alias == aliases().end() ? name : alias->second, bundle.value_or(path)};
}

QString appName(const QString& path)
{
    return naming(path).app;
}

QString iconPath(const QString& path)
{
    return naming(path).icon;
}

Grouped group(const std::vector<ProcessSample>& samples)
{
    // A new grouper on each call means every process is named again.
    return AppGrouper().group(samples);
}

std::vector<std::pair<QString, std::uint64_t>> memory(const std::vector<ProcessMemory::Process>& processes,
                                                       std::size_t limit)
{
    std::map<QString, std::uint64_t> sums;
    // Processes with the same app name add up, and the map keeps the names in ascending order.
    for (const ProcessMemory::Process& process : processes)
        sums[appName(process.path)] += process.bytes;
    std::vector<std::pair<QString, std::uint64_t>> result(sums.begin(), sums.end());
    // The stable sort keeps name order among equal byte counts; a limit of zero leaves nothing,
    // and a limit above the count keeps everything.
    std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    result.resize(std::min(limit, result.size()));
    return result;
}

} // namespace quillmere::AppGrouping
