#include "QuillmereCore/WidgetReloadPolicy.h"

#include "QuillmereCore/WidgetSnapshot.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quillmere {
namespace {

constexpr double budgetWindow = 3600;
constexpr std::size_t budget = 4;
constexpr double identityGap = 30;
constexpr double chargeGap = 300;
constexpr double slowFigureGap = 900;
constexpr double wattsWorthShowing = 5;

// Hours left in whole quarter hours, truncated toward zero. An hours-left
// figure that is infinite, not a number or beyond any count counts as none.
std::optional<std::int64_t> quarterHours(std::optional<double> hours)
{
    if (!hours)
        return std::nullopt;
    const double quarters = std::trunc(*hours * 4);
    // 2^63, the first double beyond the range.
    if (!std::isfinite(quarters) || std::abs(quarters) >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<std::int64_t>(quarters);
}

bool wattsChanged(std::optional<double> before, std::optional<double> after)
{
    if (before.has_value() != after.has_value())
        return true;
    return before && std::abs(*after - *before) >= wattsWorthShowing;
}

} // namespace

WidgetReloadPolicy::Shown WidgetReloadPolicy::Shown::of(const WidgetSnapshot& snapshot)
{
    return Shown{
        .mode = snapshot.mode,
        .language = snapshot.language,
        .health = snapshot.current.health,
        .cycles = snapshot.current.cycles,
        .quarterHoursLeft = quarterHours(snapshot.hoursLeft),
        .charge = snapshot.current.charge,
        .watts = snapshot.powerWatts,
        .night = snapshot.night ? std::optional(snapshot.night->toTs) : std::nullopt,
    };
}

bool WidgetReloadPolicy::shouldReload(const WidgetSnapshot& snapshot, double now)
{
    // Forget what left the hour. A reload dated after now means the clock was
    // set back: kept, it would hold back every reload until the clock caught
    // up again, so it is forgotten too.
    std::erase_if(reloads, [now](double at) { return now - at >= budgetWindow || at > now; });
    const double since = reloads.empty() ? std::numeric_limits<double>::infinity() : now - reloads.back();
    Shown next = Shown::of(snapshot);

    const auto reload = [&] {
        shown = std::move(next);
        reloads.push_back(now);
        return true;
    };

    const bool identityChanged
        = !shown || next.mode != shown->mode || next.language != shown->language || next.night != shown->night;
    if (identityChanged && since >= identityGap)
        return reload();
    if (reloads.size() >= budget)
        return since >= heartbeat ? reload() : false;
    if ((!shown || next.charge != shown->charge) && since >= chargeGap)
        return reload();
    if (since >= slowFigureGap
        && (!shown || next.health != shown->health || next.cycles != shown->cycles
            || next.quarterHoursLeft != shown->quarterHoursLeft || wattsChanged(shown->watts, next.watts)))
        return reload();
    if (since >= heartbeat)
        return reload();
    return false;
}

} // namespace quillmere
