/*
 * Picks bundle paths out of the launch-services tool's listing by walking its lines. Numbered
 * lines split the listing into entries, and each entry's bundle path is kept only if the entry
 * also carries the foreground marker.
 */
#include "QuillmereHardware/LaunchServicesText.h"

namespace quillmere::LaunchServicesText {
namespace {

// " 12) "Safari" ASN:…": digits, then ")", after the leading spaces.
bool opensEntry(const QString& line)
{
    qsizetype at = 0;
    while (at < line.size() && line[at] == u' ')
        ++at;
    const qsizetype digits = at;
    // Only ASCII digits count, because isDigit alone would also accept digits of other scripts.
    while (at < line.size() && line[at].isDigit() && line[at].unicode() < 128)
        ++at;
    // at > digits requires at least one digit, so a line of only spaces, or a bare ")", opens no
    // entry.
    return at > digits && at < line.size() && line[at] == u')';
}

} // namespace

std::optional<QString> quotedAfter(const QString& text, const QString& marker)
{
    const qsizetype start = text.indexOf(marker);
    if (start < 0)
        return std::nullopt;
    const qsizetype from = start + marker.size();
    const qsizetype end = text.indexOf(u'"', from);
    if (end < 0)
        return std::nullopt;
    return text.sliced(from, end - from);
}

QStringList foregroundPaths(const QString& list)
{
    QStringList paths;
    std::optional<QString> bundlePath;
    bool foreground = false;
    // Runs at each new entry and once after the loop so the last entry is kept. Resetting here
    // stops a path or foreground flag from carrying into the next entry.
    const auto finishEntry = [&] {
        if (foreground && bundlePath)
            paths << *bundlePath;
        bundlePath.reset();
        foreground = false;
    };
    for (const QString& line : list.split(u'\n', Qt::SkipEmptyParts)) {
        if (opensEntry(line))
            finishEntry();
        if (line.contains(bundlePathMarker)) {
            if (auto path = quotedAfter(line, bundlePathMarker))
                bundlePath = std::move(path);
        }
        if (line.contains(foregroundMarker))
            foreground = true;
    }
    finishEntry();
    return paths;
}

} // namespace quillmere::LaunchServicesText
