#pragma once

#include "BatteryEntry.h"

#include "QuillmereCore/SharedContainer.h"
#include "Platform/SystemRoot/SystemRoot.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace quillmere {

// The widget's timelines: the snapshot the agent published, with the charge
// read live when the plugged state agrees with it. Each timeline is stamped
// into "widget/timeline", which tells the application that the widget
// answers. Keeps nothing between calls; every call reads afresh.
class Provider {
public:
    struct Surroundings {
        // Locates the shared container; throws SharedContainerError.
        std::function<SharedContainer()> container = [] { return SharedContainer::current(); };
        // The machine whose battery gives the live charge.
        SystemRoot root = SystemRoot::fromEnvironment();
        // Seconds since 1970.
        std::function<double()> now;
    };

    // How long a timeline holds before the provider wants to be asked again.
    static constexpr double reloadInterval = 1800;
    // Beyond its stale limit, a reading shows as delayed this much later.
    static constexpr std::int64_t delayedAfterStale = 1800;

    explicit Provider(Surroundings surroundings);

    // An entry of now without a snapshot; reads and writes nothing.
    BatteryEntry placeholder() const;
    // An entry of now with the snapshot; writes no stamp.
    BatteryEntry snapshot() const;
    // One entry from now, a second one when the reading turns delayed later,
    // reloaded after reloadInterval. Stamps the timeline and logs it.
    Timeline timeline() const;

    // The published snapshot with the live charge applied, or none (logged)
    // when there is no container or no readable snapshot.
    std::optional<WidgetSnapshot> read() const;
    // Writes date's whole seconds (truncated) into "widget/timeline"; a
    // failure is only logged at debug level, the timeline goes out anyway.
    void markTimeline(double date) const;

    // The stamp's bytes for a date: the decimal whole seconds, no line end.
    // None for a date that has no whole-second value of 64 bits.
    static std::optional<QByteArray> stamp(double date);
    // The moment a snapshot's reading turns delayed: its time plus its stale
    // limit, delayedAfterStale and one second. None when that leaves 64 bits.
    static std::optional<std::int64_t> delayedMoment(const WidgetSnapshot& snapshot);

private:
    Surroundings m_surroundings;
};

} // namespace quillmere
