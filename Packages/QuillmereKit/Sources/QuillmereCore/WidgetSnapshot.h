#pragma once

#include "QuillmereCore/CurrentReading.h"
#include "QuillmereCore/Language.h"
#include "QuillmereCore/NightSummary.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace quillmere {

class JsonText;
class SharedContainer;

// What the agent publishes after each reading step, for the menu bar, the
// dashboard and the widget. It carries its own staleness limit, so every
// reader judges its age the same way.
struct WidgetSnapshot {
    // The most recent sleep of the past day.
    struct Sleep {
        std::int64_t seconds = 0;
        std::optional<std::int64_t> drain = std::nullopt; // percentage points lost
        std::int64_t darkWakes = 0;
        friend bool operator==(const Sleep&, const Sleep&) = default;
    };

    // One of the apps that drew most in the latest app sweep.
    struct TopApp {
        QString app;
        double cpu = 0;
        std::optional<double> power = std::nullopt; // absent when the sample has no energy figure
        std::optional<double> gpu = std::nullopt;
        friend bool operator==(const TopApp&, const TopApp&) = default;
    };

    // The limit every built snapshot carries: fresh for this many seconds after its reading.
    static constexpr std::int64_t defaultStaleAfter = 150;

    WidgetSnapshot() = default;
    // staleAfter is defaultStaleAfter; topApps is present, even when empty.
    WidgetSnapshot(CurrentReading current, QString mode, std::optional<double> powerWatts,
                   std::optional<double> drainRate, std::optional<double> hoursLeft, std::optional<Sleep> lastSleep,
                   std::vector<TopApp> topApps, std::optional<NightSummary> night, Language language);

    // The moment of the reading, seconds since 1970.
    double readAt() const;
    // More than staleAfter seconds have passed since the reading. A reading
    // time after now is never stale.
    bool isStale(double now) const;

    CurrentReading current;
    QString mode; // "On battery", "Charging", "Fully charged" or "Plugged in · Not charging"
    std::int64_t staleAfter = defaultStaleAfter;
    std::optional<double> powerWatts;
    std::optional<double> drainRate; // percent per hour
    std::optional<double> hoursLeft; // present exactly when drainRate is
    std::optional<Sleep> lastSleep;
    std::optional<std::vector<TopApp>> topApps; // at most five
    std::optional<NightSummary> night;
    Language language = Language::english;

    friend bool operator==(const WidgetSnapshot&, const WidgetSnapshot&) = default;
};

// Keys in their fixed order, an absent value left out. Decoding throws
// DecodingError when a required key is missing or any key holds a value of
// another type (including a language word that names no language).
void to_json(nlohmann::ordered_json& json, const WidgetSnapshot::Sleep& sleep);
void from_json(const nlohmann::ordered_json& json, WidgetSnapshot::Sleep& sleep);
void to_json(nlohmann::ordered_json& json, const WidgetSnapshot::TopApp& app);
void from_json(const nlohmann::ordered_json& json, WidgetSnapshot::TopApp& app);
void to_json(nlohmann::ordered_json& json, const WidgetSnapshot& snapshot);
void from_json(const nlohmann::ordered_json& json, WidgetSnapshot& snapshot);
// The same objects written as text, byte for byte as to_json's dump() would.
void writeJson(JsonText& out, const WidgetSnapshot::Sleep& sleep);
void writeJson(JsonText& out, const WidgetSnapshot::TopApp& app);
void writeJson(JsonText& out, const WidgetSnapshot& snapshot);

// The container's "widget-snapshot.json".
namespace WidgetSnapshotFile {

// A snapshot is a few kilobytes; a file far beyond that was not written by us.
inline constexpr qint64 largestFile = 1024 * 1024;

// The file is there but holds no snapshot we can use; what() says why.
class ReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The file's bytes: the snapshot as compact JSON.
QByteArray encoded(const WidgetSnapshot& snapshot);
// Replaces the file whole with encoded(snapshot). Throws FileWriteError; the
// previous file then stays as it was.
void save(const SharedContainer& container, const WidgetSnapshot& snapshot);

// The published snapshot; none when nothing has been published yet. Throws
// ReadError when the file is no regular file of at most largestFile bytes,
// cannot be read or does not decode: a reader that already shows figures
// keeps them then, while a missing file means there are none. Logs nothing,
// so each reader words its own log line.
std::optional<WidgetSnapshot> load(const SharedContainer& container);

} // namespace WidgetSnapshotFile
} // namespace quillmere
