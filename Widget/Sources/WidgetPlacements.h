#pragma once

#include "WidgetFamily.h"

#include "QuillmereCore/SharedContainer.h"

#include <QPoint>
#include <QString>

#include <optional>
#include <vector>

namespace quillmere {

// The widgets the user placed on the desktop, each with its size and where
// it stands, kept in the container's "widget/placements.json" so that they
// come back where they were.
struct WidgetPlacement {
    QString id;
    WidgetFamily family = WidgetFamily::systemSmall;
    std::optional<QPoint> position;
    friend bool operator==(const WidgetPlacement&, const WidgetPlacement&) = default;
};

namespace WidgetPlacements {

// The file's path in the container.
QString path(const SharedContainer& container);
// The placements; none for a missing file. A file that cannot be read or
// holds no placements is logged and counts as none; an entry that is not
// one, or names an id already seen, is skipped.
std::vector<WidgetPlacement> load(const SharedContainer& container);
// Replaces the file whole. Throws FileWriteError.
void save(const SharedContainer& container, const std::vector<WidgetPlacement>& placements);

} // namespace WidgetPlacements
} // namespace quillmere
