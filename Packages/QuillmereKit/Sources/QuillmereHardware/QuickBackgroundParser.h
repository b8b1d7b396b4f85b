#pragma once

#include "QuillmereHardware/BackgroundItem.h"

#include <QSet>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

namespace quillmere {

// Turns what the quick listing read (launchd property lists, launchctl's
// output, the login-item script's lines) into background items. No state.
namespace QuickBackgroundParser {

// Where a property list was found: a launchd folder, whose every entry is an
// item of kind, or a folder inside the application bundle app, whose entries
// are items of kind belonging to that application.
struct Place {
    BackgroundItem::Kind kind = BackgroundItem::Kind::agent;
    // The application bundle's path for a place inside one; none for a launchd folder.
    std::optional<QString> app;

    static Place folder(BackgroundItem::Kind kind) { return {kind, std::nullopt}; }
    static Place inApp(QString app, BackgroundItem::Kind kind) { return {kind, std::move(app)}; }

    friend bool operator==(const Place&, const Place&) = default;
};

// An application name to the path of the installed application, or none.
using InstalledLookup = std::function<std::optional<QString>(const QString& name)>;
// An application path to its bundle identifier, or none.
using BundleIDLookup = std::function<std::optional<QString>(const QString& path)>;

// The labels of the first "services = {" block of "launchctl print".
QSet<QString> loadedLabels(const QString& output);

// The program a launchd property list runs: "Program", else "BundleProgram"
// inside app, else the first of "ProgramArguments"; none when it names none.
std::optional<QString> executable(const QVariantMap& plist, const std::optional<QString>& app);

// The item of the property list found at path, or none (no label, our own,
// not loaded while inside an application, or part of the system).
std::optional<BackgroundItem> item(const QVariantMap& plist, const QString& path, const Place& place,
                                   const QSet<QString>& loaded, const QSet<QString>& disabledLabels);

// The login items of the script's "name<TAB>path" lines, each application
// once. A line without a usable path is looked up by name among the installed
// applications, unless the name could lead out of the application folders
// (it holds "/" or starts with ".").
std::vector<BackgroundItem> loginItems(const QString& lines, const InstalledLookup& installed,
                                       const BundleIDLookup& bundleID);

} // namespace QuickBackgroundParser
} // namespace quillmere
