/*
 * Samples each process's GPU time from the accelerator's user clients in the registry, and turns
 * two samples into usage percentages. read sums each client's accumulated time under the pid found
 * in its creator text. percent compares a later sample with an earlier one over the seconds
 * between them.
 */
#include "QuillmereHardware/GPUTime.h"

#include <algorithm>
#include <charconv>
#include <limits>

namespace quillmere::GPUTime {
namespace {

// The pid in a user client's creator text, "pid 402, WindowServer".
std::optional<std::int32_t> creatorPid(const PropertyDictionary& client)
{
    const QString creator = client.string(QStringLiteral("IOUserClientCreator")).value_or(QString());
    if (!creator.startsWith(QLatin1String("pid ")))
        return std::nullopt;
    // For "pid 402, WindowServer" the digits before the comma parse to 402; a number too large for
    // 32 bits gives none.
    const QByteArray rest = creator.mid(4).toLatin1();
    const char* start = rest.constData();
    const char* digitsEnd = std::find_if_not(start, start + rest.size(), [](char c) { return c >= '0' && c <= '9'; });
    if (digitsEnd == start)
        return std::nullopt;
    std::int32_t pid = 0;
    const auto [stop, error] = std::from_chars(start, digitsEnd, pid);
    if (error != std::errc())
        return std::nullopt;
    return pid;
}

std::uint64_t addSaturating(std::uint64_t a, std::uint64_t b)
{
    // The sum sticks at the largest value instead of wrapping round.
    return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

} // namespace

Times read(const Registry& registry)
{
    Times times;
    for (const PropertyDictionary& client : registry.children(QStringLiteral("IOAccelerator"))) {
        const auto pid = creatorPid(client);
        if (!pid)
            continue;
        std::uint64_t sum = 0;
        for (const PropertyDictionary& usage : client.array(QStringLiteral("AppUsage"))) {
            const std::int64_t time = usage.integer(QStringLiteral("accumulatedGPUTime")).value_or(0);
            if (time > 0)
                sum = addSaturating(sum, static_cast<std::uint64_t>(time));
        }
        // Several clients with one pid add up into that pid's entry.
        times[*pid] = addSaturating(times[*pid], sum);
    }
    return times;
}

Percents percent(const Times& before, const Times& after, double seconds)
{
    Percents percents;
    // Gives nothing when there is no earlier sample or no time has passed.
    if (before.empty() || !(seconds > 0))
        return percents;
    for (const auto& [pid, later] : after) {
        const auto found = before.find(pid);
        const std::uint64_t earlier = found == before.end() ? 0 : found->second;
        // A pid missing from before counts from 0; one whose time did not grow is left out.
        if (earlier >= later)
            continue;
        // Nanoseconds of GPU time per second of wall time: 10^9 is one whole GPU.
        const double share = static_cast<double>(later - earlier) / seconds / 10'000'000.0;
        percents[pid] = std::min(share, 100.0);
    }
    return percents;
}

} // namespace quillmere::GPUTime
