/*
 * Implements the print seam with a window-modal QPrintDialog that returns at once and reports the
 * user's choice through the callback.
 */
#include "PrintDialog.h"

#include <QPrintDialog>

namespace quillmere {

void QtPrintDialog::ask(QPrinter& printer, QWidget* window, std::function<void(bool accepted)> done)
{
    auto* dialog = new QPrintDialog(&printer, window);
    dialog->setWindowModality(Qt::WindowModal);
    // Each call makes its own dialog, freed when it closes; the dialog is also the connection's
    // context.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, dialog,
                     [done = std::move(done)](int result) { done(result == QDialog::Accepted); });
    dialog->open();
}

} // namespace quillmere
