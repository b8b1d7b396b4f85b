/*
 * Runs one print at a time. print() stores the reply, asks the dialog with the shared QPrinter,
 * then hands that printer to the view. The view's printFinished signal, or a refusal in the
 * dialog, reaches finish, which answers once and clears the reply.
 */
#include "PagePrinter.h"

#include "QuillmereCore/Logger.h"

#include <QWebEngineView>

namespace quillmere {

PagePrinter::PagePrinter(QWebEngineView& view, std::unique_ptr<PrintDialog> dialog, QObject* parent)
    : QObject(parent)
    , m_view(&view)
    , m_dialog(std::move(dialog))
{
    // A printFinished with no reply waiting does nothing, because finish checks m_reply first.
    connect(&view, &QWebEngineView::printFinished, this, [this](bool success) { finish(success); });
}

void PagePrinter::print(Reply reply)
{
    if (!m_view || !m_view->isVisible()) {
        reply(false);
        return;
    }
    if (m_reply) {
        qCInfo(Logger::quillmere(LogCategory::dashboard), "A print is already under way; the new request is refused");
        reply(false);
        return;
    }
    m_reply = std::move(reply);
    // The dialog's answer may come after this object is gone, and the QPointer check then ignores
    // it; a view destroyed in the meantime ends the print as failed.
    m_dialog->ask(m_printer, m_view->window(), [self = QPointer(this)](bool accepted) {
        if (!self)
            return;
        if (!accepted || !self->m_view) {
            self->finish(false);
            return;
        }
        self->m_view->print(&self->m_printer);
    });
}

void PagePrinter::finish(bool printed)
{
    if (!m_reply)
        return;
    // Cleared before the call: the answer may well start the next print.
    const Reply reply = std::exchange(m_reply, nullptr);
    reply(printed);
}

} // namespace quillmere
