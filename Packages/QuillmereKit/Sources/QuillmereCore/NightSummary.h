#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace quillmere {

class JsonText;

// How much charge the last night (or last long sleep) cost, and why: the
// reports' night verdict condensed for the widget snapshot, the menu and the
// night alert.
struct NightSummary {
    // A screen-off loss from this many percentage points on is worth telling.
    static constexpr std::int64_t darkDrainWorthTelling = 5;

    QString verdict; // "unmeasured", "normal", "high" or "very_high"
    std::int64_t fromTs = 0;
    std::int64_t toTs = 0; // the end of the sleep, which identifies the night
    std::int64_t seconds = 0;
    bool overnight = true;
    std::optional<std::int64_t> drain = std::nullopt; // percentage points, negative for a gain
    std::optional<double> drainPerHour = std::nullopt;
    double usualPerHour = 0;
    std::int64_t darkWakes = 0;
    std::optional<QString> cause = std::nullopt; // "wake_source", "wake_requester" or "unclear"
    std::optional<QString> causeName = std::nullopt;
    std::optional<std::int64_t> causeCount = std::nullopt;
    std::optional<std::int64_t> darkSeconds = std::nullopt;
    std::optional<std::int64_t> darkDrain = std::nullopt;
    std::optional<QString> darkHolder = std::nullopt; // the process that held the Mac awake

    // Something held the Mac awake with the screen off and that cost enough to tell.
    bool keptAwake() const;
    // A high verdict, or kept awake.
    bool isUnusual() const;
    // Measured, and ended less than 20 hours before at (seconds since 1970).
    bool isRecent(double at) const;

    friend bool operator==(const NightSummary&, const NightSummary&) = default;
};

// Keys in their fixed order; an absent value is left out. Decoding throws
// DecodingError without "verdict", "from_ts", "to_ts", "seconds",
// "usual_per_hour" and "dark_wakes"; a missing "overnight" reads as true.
void to_json(nlohmann::ordered_json& json, const NightSummary& summary);
void from_json(const nlohmann::ordered_json& json, NightSummary& summary);
// The same object written as text, byte for byte as to_json's dump() would.
void writeJson(JsonText& out, const NightSummary& summary);

} // namespace quillmere
