/*
 * Implements sharing for a view held through a QPointer: with the view gone, bounds are empty and
 * choosing a save location answers none at once. A shared file is handed to the desktop's file
 * manager over the session bus, falling back to opening its folder.
 */
#include "WidgetShareSurface.h"

#include "AppLog.h"
#include "SaveDialogSheet.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <QWindow>

namespace quillmere {

WidgetShareSurface::WidgetShareSurface(QWidget* view)
    : m_view(view)
{
}

bool WidgetShareSurface::inWindow() const
{
    // The top-level window has a handle only once its native window exists.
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
    openSaveDialogSheet(m_view->window(), name, QStringLiteral("image/png"), QStringLiteral("png"), std::move(chosen));
}

void WidgetShareSurface::offer(const QString& file, const QRectF&)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of file URLs and a startup id, left empty here.
    call << QStringList {QUrl::fromLocalFile(file).toString()} << QString();
    // The call is asynchronous so the interface does not wait; the watcher deletes itself when it
    // finishes.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, file] {
        watcher->deleteLater();
        if (!watcher->isError())
            return;
        qCInfo(appLog(), "No file manager to show the shared picture in (%s): opening its folder",
               qUtf8Printable(watcher->error().message()));
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).path())))
            qCWarning(appLog(), "Could not open the folder of the shared picture");
    });
}

} // namespace quillmere
