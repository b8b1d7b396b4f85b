/*
 * Decides whether a night summary becomes an alert, and which night to remember as handled. When
 * it does become an alert, NightText builds the title, body and short form in the user's language.
 */
#include "QuillmereCore/NightAlert.h"

#include "QuillmereCore/NightText.h"

namespace quillmere::NightAlert {

Decision decide(const std::optional<NightSummary>& summary, const Settings& settings,
                std::optional<std::int64_t> lastReported, double now)
{
    if (!summary)
        return {};
    // With nothing remembered, value_or(0) lets any night that ended after 0 through.
    if (summary->toTs <= lastReported.value_or(0))
        return {};
    const double age = now - static_cast<double>(summary->toTs);
    // A night stamped in the future, or one that ended more than freshFor (3 hours) ago, is
    // dropped without being marked reported.
    if (age < 0 || age > static_cast<double>(freshFor))
        return {};

    bool switchedOn = false;
    if (summary->isUnusual())
        switchedOn = settings.nightAlert;
    else if (summary->verdict == QLatin1String("normal"))
        switchedOn = settings.nightAlertDaily;
    // An unknown verdict such as "unmeasured", or a kind whose switch is off, is still marked
    // reported.
    if (!switchedOn)
        return {std::nullopt, summary->toTs};

    const NightText text(settings.language);
    return {Alert{text.title(*summary), text.body(*summary), text.brief(*summary)}, summary->toTs};
}

} // namespace quillmere::NightAlert
