#pragma once

#include "QuillmereCore/Language.h"
#include "QuillmereHardware/DiagnosticsReport.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

class QWidget;

namespace quillmere {

// Saves one diagnostics report of this machine as JSON where the user
// chooses, then shows the file in the file manager. Main thread only; the
// report is gathered on it, as the export is one short wait the user asked for.
class DiagnosticsExport {
public:
    static inline const QString suggestedName = QStringLiteral("Quillmere-diagnostics.json");

    struct Surroundings {
        // The save dialog: hands on the chosen path, or none when cancelled.
        std::function<void(std::function<void(std::optional<QString>)>)> chooseFile;
        // Gathers the report, stamped with the version text.
        std::function<DiagnosticsReport(const QString& app)> capture;
        // The application bundle's Info.plist.
        QVariantMap info;
        // Shows the saved file.
        std::function<void(const QString& file)> reveal;
        // Shows why the file was not saved.
        std::function<void(const QString& error)> showError;
    };

    // The save dialog as a sheet of window; the live machine; the file shown
    // in the file manager, else its folder opened; a failure in a message box
    // in language.
    static void save(QWidget* window, Language language);
    static void save(Surroundings surroundings);

    // "<CFBundleShortVersionString> (<CFBundleVersion>)", "?" for either that
    // is missing or not a text.
    static QString versionText(const QVariantMap& info);
};

} // namespace quillmere
