/*
 * Saves one diagnostics report as JSON at a path the user picks, then shows it. The Surroundings
 * overload drives the flow: choose a file, capture the report, write it atomically, then reveal
 * the file or show the error. The widget overload fills every hook with the real dialog, the live
 * machine, the file manager and a message box. Because every step is a std::function, the flow can
 * run without a window or hardware.
 */
#include "DiagnosticsExport.h"
#include "AppLog.h"

#include "FileManagerReveal.h"
#include "QtDesktop.h"
#include "Strings.h"

#include "Platform/Bundle/Bundle.h"
#include "Platform/Notify/DBusNotificationCenter.h"
#include "Platform/SystemRoot/SystemRoot.h"
#include "QuillmereHardware/Hardware.h"

#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QSaveFile>

#include <memory>

namespace quillmere {
namespace {

QString infoText(const QVariantMap& info, const QString& key)
{
    const QVariant value = info.value(key);
    // A value of any other type also counts as missing: an info map with "1.4" and the integer 88
    // gives "1.4 (?)".
    return value.typeId() == QMetaType::QString ? value.toString() : QStringLiteral("?");
}

// Whole or not at all: a failed write leaves whatever stood there before.
std::optional<QString> writeWhole(const QString& path, const QByteArray& data)
{
    QSaveFile file(path);
    // The || chain stops at the first failing step, so commit is tried only after the whole buffer
    // was written; errorString then names that step's failure.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace

QString DiagnosticsExport::versionText(const QVariantMap& info)
{
    return infoText(info, QStringLiteral("CFBundleShortVersionString")) + QStringLiteral(" (")
        + infoText(info, QStringLiteral("CFBundleVersion")) + QLatin1Char(')');
}

void DiagnosticsExport::save(Surroundings surroundings)
{
    // The hooks move into a shared_ptr that the dialog callback holds, so they outlive this call
    // while the dialog stays open.
    auto shared = std::make_shared<Surroundings>(std::move(surroundings));
    shared->chooseFile([shared](std::optional<QString> chosen) {
        if (!chosen)
            return;
        // The machine is read only once a path was chosen, so a cancelled dialog costs no capture.
        const DiagnosticsReport report = shared->capture(versionText(shared->info));
        if (const auto error = writeWhole(*chosen, report.encoded())) {
            qCCritical(appLog(), "Diagnostics not saved: %s", qUtf8Printable(*error));
            shared->showError(*error);
            return;
        }
        shared->reveal(*chosen);
    });
}

void DiagnosticsExport::save(QWidget* window, Language language)
{
    // A window destroyed while the dialog is open turns this pointer null instead of leaving it
    // dangling.
    const QPointer<QWidget> parent(window);
    const Bundle bundle = Bundle::main();
    Surroundings surroundings;
    surroundings.chooseFile = [parent](std::function<void(std::optional<QString>)> chosen) {
        openSaveSheet(parent, QDir::home().filePath(suggestedName), QStringLiteral("application/json"),
                      std::move(chosen));
    };
    surroundings.capture = [](const QString& app) {
        // The live machine, read once and dropped with the export.
        const SystemRoot root = SystemRoot::fromEnvironment();
        return DiagnosticsReport::capture(Hardware::live(root, std::make_shared<DBusNotificationCenter>(root)), app, root);
    };
    surroundings.info = bundle.infoDictionary();
    surroundings.reveal = [bundle](const QString& file) {
        // The shared_ptr is captured by the fallback lambda, which keeps the desktop alive until
        // the asynchronous D-Bus reply arrives.
        auto desktop = std::make_shared<QtDesktop>(bundle);
        revealInFileManager(file, QDBusConnection::sessionBus(),
                            [desktop](const QString& folder) { return desktop->openFolder(folder); });
    };
    surroundings.showError = [parent, language](const QString& error) {
        const Strings text(language);
        QMessageBox box(QMessageBox::Warning, text(QStringLiteral("diagnostics.failed")),
                        text(QStringLiteral("diagnostics.failed")), QMessageBox::Ok, parent);
        // Plain text keeps markup in a path or system message from being interpreted.
        box.setTextFormat(Qt::PlainText);
        box.setInformativeText(error);
        box.setWindowModality(Qt::WindowModal);
        box.exec();
    };
    save(std::move(surroundings));
}

} // namespace quillmere
