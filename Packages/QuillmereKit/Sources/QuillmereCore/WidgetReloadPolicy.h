#pragma once

#include "QuillmereCore/Language.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace quillmere {

struct WidgetSnapshot;

// Rations the widget's timeline reloads, of which the system grants only a
// few an hour: at once when what the widget shows changes in kind (power
// state, language, night), promptly for a charge change, later for slower
// figures, and at least every heartbeat; once four reloads were spent within
// the last hour, only identity changes and the heartbeat get through.
// A plain value for one owner; a new agent starts with a fresh one.
class WidgetReloadPolicy {
public:
    // The longest wait between reloads while snapshots keep coming, in seconds.
    static constexpr double heartbeat = 1800;

    WidgetReloadPolicy() = default;

    // Whether the widget should be reloaded for snapshot at now (seconds since
    // 1970). A true answer is already counted as a reload.
    bool shouldReload(const WidgetSnapshot& snapshot, double now);

private:
    // What the widget was last reloaded with.
    struct Shown {
        QString mode;
        Language language = Language::english;
        std::int64_t health = 0;
        std::optional<std::int64_t> cycles;
        std::optional<std::int64_t> quarterHoursLeft;
        std::int64_t charge = 0;
        std::optional<double> watts;
        std::optional<std::int64_t> night; // the night's end, which identifies it
        friend bool operator==(const Shown&, const Shown&) = default;

        static Shown of(const WidgetSnapshot& snapshot);
    };

    std::optional<Shown> shown;
    std::vector<double> reloads; // granted within the last hour, oldest first
};

} // namespace quillmere
