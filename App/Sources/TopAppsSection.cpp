/*
 * Builds the top-apps tile's rows from a snapshot's apps, sizing each bar against the largest
 * figure in the list.
 */
#include "TopAppsSection.h"

#include "QuillmereCore/NumberText.h"
#include "QuillmereCore/ProcessNames.h"

#include <algorithm>

namespace quillmere {

TopAppsSection::TopAppsSection(const std::vector<WidgetSnapshot::TopApp>& apps, const Strings& text)
    : title(text(QStringLiteral("apps.title")))
    , unit(text(QStringLiteral("apps.unit")))
{
    // With no apps, top stays 1.0 and the loop below makes no rows.
    double top = 1.0;
    if (!apps.empty()) {
        top = figureOf(apps.front());
        for (const auto& app : apps)
            top = std::max(top, figureOf(app));
    }
    // Figures all near zero are not stretched to full bars.
    const double scale = std::max(top, 0.1);
    for (const auto& app : apps) {
        const double figure = figureOf(app);
        // The width is barTrack times figure/scale, capped at barTrack and floored at barMinimum.
        // With figures 12 and 3 the top is 12, so the bars are 54 and 13.5 wide, and a figure of 0
        // gets 3.
        rows.push_back({ProcessNames::plain(app.app, text.language), app.app,
                        std::max(barMinimum, barTrack * std::min(figure / scale, 1.0)), NumberText::fixed(figure, 1)});
    }
}

double TopAppsSection::figureOf(const WidgetSnapshot::TopApp& app)
{
    // A power value that is present wins even when it is 0.
    return app.power.value_or(app.cpu);
}

} // namespace quillmere
