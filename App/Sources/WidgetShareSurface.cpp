#include "WidgetShareSurface.h"

#include "FileManagerReveal.h"

#include <QDBusConnection>
#include <QDesktopServices>
#include <QUrl>
#include <QWindow>

namespace quillmere {

WidgetShareSurface::WidgetShareSurface(QWidget* view)
    : m_view(view)
{
}

bool WidgetShareSurface::inWindow() const
{
    return m_view && m_view->window()->windowHandle() != nullptr && m_view->isVisible();
}

QRectF WidgetShareSurface::bounds() const
{
    return m_view ? QRectF(m_view->rect()) : QRectF();
}

void WidgetShareSurface::chooseSaveLocation(const QString& name,
                                            std::function<void(std::optional<QString>)> chosen)
{
    if (!m_view) {
        chosen(std::nullopt);
        return;
    }
    openSaveSheet(m_view->window(), name, QStringLiteral("image/png"), std::move(chosen));
}

void WidgetShareSurface::offer(const QString& file, const QRectF&)
{
    revealInFileManager(file, QDBusConnection::sessionBus(), [](const QString& folder) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
    });
}

} // namespace quillmere
