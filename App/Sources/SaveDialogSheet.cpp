/*
 * Opens a window-modal file dialog in save mode that is freed when it closes and reports the
 * outcome through a callback.
 */
#include "SaveDialogSheet.h"

#include <QFileDialog>

namespace quillmere {

void openSaveDialogSheet(QWidget* window, const QString& name, const QString& mimeType, const QString& suffix,
                         std::function<void(std::optional<QString>)> chosen)
{
    auto* dialog = new QFileDialog(window);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setMimeTypeFilters({mimeType});
    dialog->setDefaultSuffix(suffix);
    dialog->selectFile(name);
    dialog->setWindowModality(Qt::WindowModal);
    // The dialog deletes itself on close, so the caller never has to free it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, chosen = std::move(chosen)](int result) {
        const QStringList files = dialog->selectedFiles();
        // Only an accepted dialog with a non-empty first file counts as chosen; cancelling, or
        // accepting with no file, passes nullopt.
        if (result == QDialog::Accepted && !files.isEmpty() && !files.first().isEmpty())
            chosen(files.first());
        else
            chosen(std::nullopt);
    });
    dialog->open();
}

} // namespace quillmere
