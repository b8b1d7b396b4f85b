#pragma once

#include "Strings.h"

#include "QuillmereCore/WidgetSnapshot.h"

#include <vector>

namespace quillmere {

// The popover's top-apps tile: the apps that drew the most energy in the last
// minute, each with a short bar scaled against the largest and its figure.
struct TopAppsSection {
    struct Row {
        QString name;  // the friendly name in the table's language
        QString app;   // the process name, shown when hovering the friendly one
        double barWidth = 0;
        QString figure; // "12.0": the header names the unit
        friend bool operator==(const Row&, const Row&) = default;
    };

    // Every app it is given, in the given order.
    TopAppsSection(const std::vector<WidgetSnapshot::TopApp>& apps, const Strings& text);

    // An app's figure: its energy impact, else its processor share.
    static double figureOf(const WidgetSnapshot::TopApp& app);

    static constexpr double barTrack = 54;
    static constexpr double barMinimum = 3;
    static constexpr double barHeight = 4;

    QString title;
    QString unit;
    std::vector<Row> rows;
};

} // namespace quillmere
