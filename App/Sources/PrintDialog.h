#pragma once

#include <functional>

class QPrinter;
class QWidget;

namespace quillmere {

// Where the user sets up a print: the platform's print dialog as a sheet on
// a window. A seam, so that nothing modal opens where no one can answer it.
class PrintDialog {
public:
    virtual ~PrintDialog() = default;
    // Shows the dialog over window for printer and returns at once; done is
    // called once, on the main thread, with whether the user chose to print.
    virtual void ask(QPrinter& printer, QWidget* window, std::function<void(bool accepted)> done) = 0;
};

// QPrintDialog, window-modal.
class QtPrintDialog final : public PrintDialog {
public:
    void ask(QPrinter& printer, QWidget* window, std::function<void(bool accepted)> done) override;
};

} // namespace quillmere
