#pragma once

#include <QUrl>

namespace quillmere {

// The application's own URL scheme, "quillmere", through which the dashboard's
// page reaches everything the application gives it.
class DashboardSchemeHandler
{
public:
    // Tells the web engine about the scheme; must run before the application
    // object exists.
    static void registerScheme();

    // The page's start address.
    static QUrl start();
};

} // namespace quillmere
