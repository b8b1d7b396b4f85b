#pragma once

#include "QuillmereStorage/ReadingRecord.h"
#include "QuillmereStorage/SessionRecord.h"

#include <cstdint>
#include <optional>
#include <vector>

// Rebuilds battery history the agent never measured from what the system
// logged: sleeps, wakes, dark wakes, boots and charge levels become imported
// sessions with their readings. Pure: nothing here reads or writes the store.
namespace quillmere::HistoryBackfill {

// The machine's state at one moment.
struct Point {
    std::int64_t ts = 0; // seconds since 1970
    std::int64_t charge = 0; // percent
    bool onBattery = false; // false: on the adapter

    friend bool operator==(const Point&, const Point&) = default;
};

// One step of the history, in time order.
struct Event {
    enum class Kind {
        awake, // the machine became awake, with its state when known
        level, // a charge level logged while awake; always has a point
        asleep, // it went to sleep or into a dark wake, with its state when known
    };

    Kind kind = Kind::awake;
    std::optional<Point> point = std::nullopt;

    static Event awake(std::optional<Point> point) { return {Kind::awake, point}; }
    static Event level(Point point) { return {Kind::level, point}; }
    static Event asleep(std::optional<Point> point) { return {Kind::asleep, point}; }

    friend bool operator==(const Event&, const Event&) = default;
};

// One rebuilt session and its readings, all marked imported.
struct Rebuilt {
    SessionRecord session;
    std::vector<ReadingRecord> readings;

    friend bool operator==(const Rebuilt&, const Rebuilt&) = default;
};

// The stretches in which the machine was awake, each the points known in it.
// awakeAt, when given, is the state at the start (the machine known awake
// then). A stretch still open after the last event is closed just before
// cutoff, at its last known charge and power state. A stretch whose state
// was never known is left out.
std::vector<std::vector<Point>> stretches(const std::vector<Event>& events, const std::optional<Point>& awakeAt,
                                          std::int64_t cutoff);

// One stretch cut into runs of one power state. Where the charge moved in a way
// the power state cannot explain (rising on battery or falling on the adapter by
// 2 points or more), the machine must have been in the other state in between: a
// bridging run of that state is put between the two points.
std::vector<std::vector<Point>> segments(const std::vector<Point>& stretch);

// The sessions and readings of every run that spans time, in order.
std::vector<Rebuilt> rebuild(const std::vector<Event>& events, const std::optional<Point>& awakeAt,
                             std::int64_t cutoff);

} // namespace quillmere::HistoryBackfill
