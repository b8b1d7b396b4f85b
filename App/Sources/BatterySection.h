#pragma once

#include "BatteryFigures.h"
#include "SectionRow.h"
#include "Strings.h"

#include <QLocale>

#include <optional>
#include <vector>

namespace quillmere {

// The popover's battery tile, as texts and measures: the capacity against
// the design capacity (figures and a gauge), then the current, voltage,
// temperature and cycle rows.
struct BatterySection {
    struct Capacity {
        QString maxTitle;
        QString maxValue; // "4,500 mAh"
        QString designTitle;
        QString designValue;
        // The gauge's share: what the battery holds against its design, at most 1.
        double fraction = 0;
        friend bool operator==(const Capacity&, const Capacity&) = default;
    };

    // Counts are grouped as `numbers` writes them.
    BatterySection(const BatteryFigures& figures, const Strings& text, const QLocale& numbers = QLocale::system());

    QString title;
    // Only with both capacities and a design capacity above 0.
    std::optional<Capacity> capacity;
    // Current, voltage, temperature (only when known) and cycles, in this order.
    std::vector<SectionRow> rows;
};

} // namespace quillmere
