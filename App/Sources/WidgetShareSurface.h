#pragma once

#include "ShareSurface.h"

#include <QPointer>
#include <QWidget>

namespace quillmere {

// Sharing from a widget (the dashboard's web view): the save dialog is a
// window-modal sheet of its window, and a shared file is shown in the desktop's
// file manager, from where the user hands it on, since Linux desktops have no
// common sharing picker.
class WidgetShareSurface : public ShareSurface {
public:
    explicit WidgetShareSurface(QWidget* view);

    bool inWindow() const override;
    QRectF bounds() const override;
    void chooseSaveLocation(const QString& name, std::function<void(std::optional<QString>)> chosen) override;
    // The file selected in the file manager ("org.freedesktop.FileManager1"),
    // else its folder opened; the anchor has no use without a picker.
    void offer(const QString& file, const QRectF& anchor) override;

private:
    QPointer<QWidget> m_view;
};

} // namespace quillmere
