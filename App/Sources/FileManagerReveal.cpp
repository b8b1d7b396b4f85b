/*
 * Offers two asynchronous desktop helpers. One asks the file manager over D-Bus to show a file and
 * opens the file's folder when that fails. The other opens a window-modal save dialog. Both report
 * through callbacks, and the objects they create delete themselves once finished.
 */
#include "FileManagerReveal.h"
#include "AppLog.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>

namespace quillmere {

void revealInFileManager(const QString& file, const QDBusConnection& bus,
                         std::function<bool(const QString& folder)> openFolder, std::function<void(bool shown)> done)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URIs and a startup id; the empty string passes no startup id.
    call << QStringList {QUrl::fromLocalFile(file).toString()} << QString();
    // The watcher has no parent; it deletes itself through deleteLater in its own finished
    // handler.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [watcher, file, openFolder = std::move(openFolder), done = std::move(done)] {
                         watcher->deleteLater();
                         // Any D-Bus error counts as not shown, including no service owning the
                         // name; then the folder opens, e.g. "/home/a" for "/home/a/r.json".
                         const bool shown = !watcher->isError();
                         if (!shown) {
                             qCInfo(appLog(), "No file manager to show %s in (%s): opening its folder",
                                    qUtf8Printable(file), qUtf8Printable(watcher->error().message()));
                             if (!openFolder(QFileInfo(file).path()))
                                 qCWarning(appLog(), "Could not open the folder of %s", qUtf8Printable(file));
                         }
                         // done is optional, and it reports whether the file manager showed the
                         // file even when the folder fallback ran.
                         if (done)
                             done(shown);
                     });
}

void openSaveSheet(QWidget* window, const QString& name, const QString& mimeType,
                   std::function<void(std::optional<QString>)> chosen)
{
    auto* dialog = new QFileDialog(window);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setMimeTypeFilters({mimeType});
    // For "application/json" the suffix is "json", so a name typed as "report" is saved as
    // "report.json".
    dialog->setDefaultSuffix(QMimeDatabase().mimeTypeForName(mimeType).preferredSuffix());
    dialog->selectFile(name);
    dialog->setWindowModality(Qt::WindowModal);
    // Deleted after closing, so nothing else has to own the dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, chosen = std::move(chosen)](int result) {
        const QStringList files = dialog->selectedFiles();
        // A rejected dialog and an empty selection both report nullopt, so chosen hears once
        // either way.
        if (result == QDialog::Accepted && !files.isEmpty() && !files.first().isEmpty())
            chosen(files.first());
        else
            chosen(std::nullopt);
    });
    dialog->open();
}

} // namespace quillmere
