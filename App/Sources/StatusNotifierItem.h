#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPoint>

#include <memory>

class QDBusServiceWatcher;

namespace quillmere {

// One picture of a status-notifier item: width, height and the pixels as
// ARGB32 in network byte order.
struct StatusNotifierPixmap {
    int width = 0;
    int height = 0;
    QByteArray bytes;

    static StatusNotifierPixmap fromImage(const QImage& image);
    // The picture back as an image (for whoever reads the item).
    QImage toImage() const;
};
using StatusNotifierPixmaps = QList<StatusNotifierPixmap>;

// The item's tool tip: icon name, pictures, title and description.
struct StatusNotifierToolTip {
    QString iconName;
    StatusNotifierPixmaps pixmaps;
    QString title;
    QString description;
};

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierToolTip& toolTip);
const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierToolTip& toolTip);

} // namespace quillmere

Q_DECLARE_METATYPE(quillmere::StatusNotifierPixmap)
Q_DECLARE_METATYPE(quillmere::StatusNotifierToolTip)

namespace quillmere {

class StatusNotifierItemAdaptor;

// The application's item in the desktop's tray: a status-notifier item on a
// session bus, registered with the bus's status-notifier watcher (again
// whenever a watcher appears, as when the panel restarts) and gone from the
// bus with this object. Hosts show its pictures; some show its title beside
// them, others its label; its tool tip carries the accessible text. Main
// thread only.
class StatusNotifierItem : public QObject {
    Q_OBJECT

public:
    static inline const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
    static inline const QString objectPath = QStringLiteral("/StatusNotifierItem");

    StatusNotifierItem(QDBusConnection bus, QString id, QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // The bus name the item is registered under.
    const QString& serviceName() const { return m_serviceName; }

    // The same picture at several sizes, for hosts of every density; empty
    // for no picture.
    void setPictures(const QList<QImage>& pictures);
    // The text hosts show beside the picture.
    void setTitle(const QString& title);
    // The text that names the item to the user and to assistive technology.
    void setAccessibleLabel(const QString& label);

    const StatusNotifierPixmaps& pixmaps() const { return m_pixmaps; }
    const QString& title() const { return m_title; }
    const QString& accessibleLabel() const { return m_accessibleLabel; }
    const QString& id() const { return m_id; }

signals:
    // A primary click of the host, at a point on the screen (0, 0 when the
    // host does not say where).
    void activated(QPoint at);

private:
    void registerWithWatcher();

    QDBusConnection m_bus;
    QString m_id;
    QString m_serviceName;
    StatusNotifierPixmaps m_pixmaps;
    QString m_title;
    QString m_accessibleLabel;
    StatusNotifierItemAdaptor* m_adaptor;
    std::unique_ptr<QDBusServiceWatcher> m_watcher;
};

// The item's interface on the bus, with the label property of the ayatana
// hosts beside the common ones.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(quillmere::StatusNotifierPixmaps IconPixmap READ iconPixmap)
    Q_PROPERTY(QString AttentionIconName READ iconName)
    Q_PROPERTY(quillmere::StatusNotifierPixmaps AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(quillmere::StatusNotifierToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)
    Q_PROPERTY(QString XAyatanaLabel READ title)
    Q_PROPERTY(QString XAyatanaLabelGuide READ labelGuide)

public:
    explicit StatusNotifierItemAdaptor(StatusNotifierItem* item);

    QString category() const { return QStringLiteral("Hardware"); }
    QString id() const { return m_item->id(); }
    QString title() const { return m_item->title(); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString iconName() const { return {}; }
    StatusNotifierPixmaps iconPixmap() const { return m_item->pixmaps(); }
    StatusNotifierPixmaps noPixmaps() const { return {}; }
    StatusNotifierToolTip toolTip() const;
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const { return QDBusObjectPath(QStringLiteral("/NO_DBUSMENU")); }
    // The widest label, so that hosts keep the item's width steady.
    QString labelGuide() const { return QStringLiteral("100% "); }

public slots:
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void ContextMenu(int x, int y);
    void Scroll(int delta, const QString& orientation);

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewToolTip();
    void NewStatus(const QString& status);
    void XAyatanaNewLabel(const QString& label, const QString& guide);

private:
    StatusNotifierItem* m_item;
};

} // namespace quillmere
