#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>

namespace quillmere {

// One build of the dashboard: the filled-in page, the script that hands a
// newer document to a page already loaded, and one script per recorded day.
// Never changed once built; a new build replaces it whole.
struct DashboardPages {
    // The sub-folder of the bundle's resources that holds the page's own files.
    static constexpr const char* assetFolder = "Dashboard";
    // The template's name inside that folder; never served as it is.
    static constexpr const char* templateName = "dashboard-template.html";

    QByteArray html;       // UTF-8
    QByteArray dataScript; // UTF-8
    std::map<QString, QByteArray> days; // by local day "yyyy-MM-dd"

    // The built content for a path relative to the page ("battery-data.js",
    // "daily-history/2024-05-01.js"); none for any other path or a day not built.
    std::optional<QByteArray> file(const QString& path) const;

    // One of the page's own files, addressed as "dashboard/<name>": the file of
    // that name directly inside folder. None for a name that is empty, holds a
    // "/" or a NUL, begins with ".", names the template, or is no regular file
    // that can be read.
    static std::optional<QByteArray> asset(const QString& path, const QString& folder);

    friend bool operator==(const DashboardPages&, const DashboardPages&) = default;
};

} // namespace quillmere
