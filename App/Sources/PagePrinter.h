#pragma once

#include "PrintDialog.h"

#include <QObject>
#include <QPointer>
#include <QPrinter>

#include <functional>
#include <memory>

class QWebEngineView;

namespace quillmere {

// Prints the dashboard's page: the print dialog as a sheet on the view's
// window, then the page as laid out at the paper's width. One print at a
// time: every request gets exactly one answer, and a request made while the
// dialog or a print is still open is answered false at once rather than
// taking the place of the one waiting. Main thread only.
class PagePrinter : public QObject {
    Q_OBJECT

public:
    using Reply = std::function<void(bool printed)>;

    PagePrinter(QWebEngineView& view, std::unique_ptr<PrintDialog> dialog, QObject* parent = nullptr);

    // False at once when the view is not shown in a window or a print is
    // under way; else true once the page went to the printer, false when the
    // user cancelled or printing failed.
    void print(Reply reply);
    bool isWaiting() const { return bool(m_reply); }

private:
    void finish(bool printed);

    QPointer<QWebEngineView> m_view;
    std::unique_ptr<PrintDialog> m_dialog;
    // Kept for the view's life, so the choices of one print are the next one's start.
    QPrinter m_printer;
    Reply m_reply;
};

} // namespace quillmere
