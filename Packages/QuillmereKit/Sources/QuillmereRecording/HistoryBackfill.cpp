#include "QuillmereRecording/HistoryBackfill.h"

#include <algorithm>

namespace quillmere::HistoryBackfill {

namespace {

// Whether the charge can have gone from `from` to `to` in one power state: it
// may fall on battery and rise on the adapter, and either may wobble by one
// point the other way (the gauge rounds).
bool possibleMove(const Point& from, const Point& to)
{
    return from.onBattery ? to.charge <= from.charge + 1 : to.charge >= from.charge - 1;
}

PowerMode modeOf(const Point& first, const Point& last)
{
    if (first.onBattery)
        return PowerMode::onBattery;
    if (first.charge < last.charge)
        return PowerMode::charging;
    return last.charge >= 100 ? PowerMode::fullyCharged : PowerMode::notCharging;
}

Rebuilt rebuilt(const std::vector<Point>& segment)
{
    const Point& first = segment.front();
    const Point& last = segment.back();
    const PowerMode mode = modeOf(first, last);
    Rebuilt result{
        .session =
            SessionRecord{
                .id = std::nullopt,
                .start = first.ts,
                .last = last.ts,
                .end = last.ts,
                .mode = mode,
                .darkWake = false,
                .startCharge = first.charge,
                .endCharge = last.charge,
                .startMAh = std::nullopt,
                .endMAh = std::nullopt,
                .imported = true,
            },
        .readings = {},
    };
    result.readings.reserve(segment.size());
    for (const Point& point : segment) {
        ReadingRecord reading{.ts = point.ts, .charge = point.charge, .mode = mode};
        reading.imported = true;
        result.readings.push_back(reading);
    }
    return result;
}

} // namespace

std::vector<std::vector<Point>> stretches(const std::vector<Event>& events, const std::optional<Point>& awakeAt,
                                          std::int64_t cutoff)
{
    std::vector<std::vector<Point>> result;
    // Absent while the machine is asleep or its state is unknown; empty while
    // it is awake but nothing is known of its charge yet.
    std::optional<std::vector<Point>> current;
    if (awakeAt)
        current = std::vector<Point>{*awakeAt};
    const auto close = [&] {
        if (current && !current->empty())
            result.push_back(std::move(*current));
    };

    for (const Event& event : events) {
        switch (event.kind) {
        case Event::Kind::awake:
            close();
            current = event.point ? std::vector<Point>{*event.point} : std::vector<Point>{};
            break;
        case Event::Kind::level:
            if (current && event.point)
                current->push_back(*event.point);
            break;
        case Event::Kind::asleep:
            if (current && event.point)
                current->push_back(*event.point);
            close();
            current.reset();
            break;
        }
    }
    // Still awake at the end: the last known state lasts until just before the cutoff.
    if (current && !current->empty()) {
        const Point last = current->back();
        current->push_back(Point{.ts = cutoff - 1, .charge = last.charge, .onBattery = last.onBattery});
        close();
    }
    return result;
}

std::vector<std::vector<Point>> segments(const std::vector<Point>& stretch)
{
    // One point per second, the later one in the stretch winning.
    std::vector<Point> points = stretch;
    std::stable_sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.ts < b.ts; });
    std::vector<Point> unique;
    unique.reserve(points.size());
    for (const Point& point : points) {
        if (!unique.empty() && unique.back().ts == point.ts)
            unique.back() = point;
        else
            unique.push_back(point);
    }
    if (unique.empty())
        return {};

    std::vector<std::vector<Point>> result{{unique.front()}};
    for (auto p = std::next(unique.begin()); p != unique.end(); ++p) {
        const Point q = result.back().back();
        if (p->onBattery != q.onBattery) {
            // The run in the old state lasts until the change was seen.
            result.back().push_back(Point{.ts = p->ts, .charge = p->charge, .onBattery = q.onBattery});
            result.push_back({*p});
        } else if (possibleMove(q, *p)) {
            result.back().push_back(*p);
        } else {
            const bool other = !p->onBattery;
            result.push_back({Point{.ts = q.ts, .charge = q.charge, .onBattery = other},
                              Point{.ts = p->ts, .charge = p->charge, .onBattery = other}});
            result.push_back({*p});
        }
    }
    return result;
}

std::vector<Rebuilt> rebuild(const std::vector<Event>& events, const std::optional<Point>& awakeAt,
                             std::int64_t cutoff)
{
    std::vector<Rebuilt> result;
    for (const std::vector<Point>& stretch : stretches(events, awakeAt, cutoff)) {
        for (const std::vector<Point>& segment : segments(stretch)) {
            // A single moment is no session.
            if (segment.front().ts < segment.back().ts)
                result.push_back(rebuilt(segment));
        }
    }
    return result;
}

} // namespace quillmere::HistoryBackfill
