#pragma once

#include "AppIconSource.h"
#include "DashboardPages.h"

#include <QString>

#include <memory>
#include <optional>

namespace quillmere {

// What the dashboard's scheme answers from, as it stands at each request:
// the dashboard controller's current pages, the bundle's folder of the page's
// own files, and the pictures of apps. Read on the main thread only.
class DashboardSchemeSource {
public:
    virtual ~DashboardSchemeSource() = default;
    // The bundle resources' "Dashboard" folder; none when the bundle has no resources.
    virtual std::optional<QString> assets() const = 0;
    // The last successful build; none before the first.
    virtual std::shared_ptr<const DashboardPages> pages() const = 0;
    virtual AppIconSource& icons() = 0;
};

} // namespace quillmere
