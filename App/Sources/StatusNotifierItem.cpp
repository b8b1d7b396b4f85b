/*
 * Publishes a tray item on a D-Bus connection. The item registers its metatypes and exports its
 * adaptor at objectPath under a bus name unique to the process and item. It then asks the
 * status-notifier watcher to list it, and asks again each time the watcher service registers.
 * Setters store the picture, title or label and emit the adaptor's change signals; hosts then read
 * the adaptor's properties, which read back from the item. StatusNotifierPixmap converts between
 * QImage and the big-endian ARGB32 bytes the properties carry, and the stream operators marshal it
 * and the tool tip.
 */
#include "StatusNotifierItem.h"
#include "AppLog.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QtEndian>

#include <atomic>

namespace quillmere {

StatusNotifierPixmap StatusNotifierPixmap::fromImage(const QImage& image)
{
    // The image is converted first, so that each pixel is one quint32 in host order before the
    // byte swap.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    StatusNotifierPixmap pixmap {argb.width(), argb.height(), QByteArray()};
    // Four bytes a pixel, rows packed with no padding: a 22×22 picture gives 1936 bytes, whatever
    // the image's scan line stride.
    pixmap.bytes.resize(qsizetype(argb.width()) * argb.height() * 4);
    auto* out = reinterpret_cast<quint32*>(pixmap.bytes.data());
    for (int y = 0; y < argb.height(); ++y) {
        const auto* line = reinterpret_cast<const quint32*>(argb.constScanLine(y));
        for (int x = 0; x < argb.width(); ++x)
            *out++ = qToBigEndian(line[x]);
    }
    return pixmap;
}

QImage StatusNotifierPixmap::toImage() const
{
    // Only an exact byte count is accepted; a 2×2 picture, for example, needs 16 bytes. A mismatch
    // or a non-positive size gives a null image.
    if (width <= 0 || height <= 0 || bytes.size() != qsizetype(width) * height * 4)
        return {};
    QImage image(width, height, QImage::Format_ARGB32);
    const auto* in = reinterpret_cast<const quint32*>(bytes.constData());
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qFromBigEndian(*in++);
    }
    return image;
}

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierPixmap& pixmap)
{
    argument.beginStructure();
    // Marshalled as a structure of int, int and byte array, the same order operator>> reads back.
    argument << pixmap.width << pixmap.height << pixmap.bytes;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierPixmap& pixmap)
{
    argument.beginStructure();
    argument >> pixmap.width >> pixmap.height >> pixmap.bytes;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const StatusNotifierToolTip& toolTip)
{
    argument.beginStructure();
    // The order is icon name, pixmaps, title, description, and both operators use it.
    argument << toolTip.iconName << toolTip.pixmaps << toolTip.title << toolTip.description;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, StatusNotifierToolTip& toolTip)
{
    argument.beginStructure();
    argument >> toolTip.iconName >> toolTip.pixmaps >> toolTip.title >> toolTip.description;
    argument.endStructure();
    return argument;
}

StatusNotifierItem::StatusNotifierItem(QDBusConnection bus, QString id, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
    , m_id(std::move(id))
{
    // These types must be registered before the adaptor's properties of them can be marshalled.
    qDBusRegisterMetaType<StatusNotifierPixmap>();
    qDBusRegisterMetaType<StatusNotifierPixmaps>();
    qDBusRegisterMetaType<StatusNotifierToolTip>();
    // One name per item: a new item after a removed one is a new item to the host.
    static std::atomic<int> itemNumber {0};
    // For example, pid 4242 and the second item of the process give a name ending in "-4242-2".
    // The counter is never reset, so hiding and showing the item again changes the name.
    m_serviceName = QStringLiteral("org.kde.StatusNotifierItem-%1-%2")
                        .arg(QCoreApplication::applicationPid())
                        .arg(++itemNumber);
    // The adaptor is the item's child, so it goes with the item; m_adaptor is set before any
    // setter can emit through it.
    m_adaptor = new StatusNotifierItemAdaptor(this);
    // On failure, no watcher is made and registerWithWatcher is never called, so no tray lists the
    // item. The setters still store their values.
    if (!m_bus.registerObject(objectPath, this, QDBusConnection::ExportAdaptors)
        || !m_bus.registerService(m_serviceName)) {
        qCWarning(appLog(), "Tray item: cannot be offered on the session bus: %s",
                  qUtf8Printable(m_bus.lastError().message()));
        return;
    }
    // Only registrations are watched, as when the panel restarts; each one sends the item's name
    // again.
    m_watcher = std::make_unique<QDBusServiceWatcher>(watcherService, m_bus,
                                                      QDBusServiceWatcher::WatchForRegistration);
    connect(m_watcher.get(), &QDBusServiceWatcher::serviceRegistered, this, [this] { registerWithWatcher(); });
    // The first attempt, for a watcher that is already present.
    registerWithWatcher();
}

StatusNotifierItem::~StatusNotifierItem()
{
    // The name goes first, then the object, the reverse of the constructor's order.
    m_bus.unregisterService(m_serviceName);
    m_bus.unregisterObject(objectPath);
}

void StatusNotifierItem::registerWithWatcher()
{
    QDBusMessage call = QDBusMessage::createMethodCall(watcherService, QStringLiteral("/StatusNotifierWatcher"),
                                                       watcherService, QStringLiteral("RegisterStatusNotifierItem"));
    call << m_serviceName;
    // The call is asynchronous, so an absent watcher does not block the event loop. The
    // pending-call watcher is the item's child and schedules its own deletion when finished.
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher* finished) {
        // Without a tray on the desktop the item waits for one to appear.
        if (finished->isError())
            qCInfo(appLog(), "Tray item: no tray took it yet: %s", qUtf8Printable(finished->error().message()));
        finished->deleteLater();
    });
}

void StatusNotifierItem::setPictures(const QList<QImage>& pictures)
{
    m_pixmaps.clear();
    for (const QImage& picture : pictures)
        m_pixmaps.append(StatusNotifierPixmap::fromImage(picture));
    // The signal carries no data; hosts re-read IconPixmap. An empty list leaves the item without
    // a picture.
    emit m_adaptor->NewIcon();
}

void StatusNotifierItem::setTitle(const QString& title)
{
    m_title = title;
    emit m_adaptor->NewTitle();
    // Hosts that show a label receive the title together with the fixed guide "100% ".
    emit m_adaptor->XAyatanaNewLabel(m_title, m_adaptor->labelGuide());
}

void StatusNotifierItem::setAccessibleLabel(const QString& label)
{
    m_accessibleLabel = label;
    emit m_adaptor->NewToolTip();
}

StatusNotifierItemAdaptor::StatusNotifierItemAdaptor(StatusNotifierItem* item)
    : QDBusAbstractAdaptor(item)
    , m_item(item)
{
    // The item's own signals, such as activated, are not relayed to the bus. The adaptor's signals
    // go out only when the item emits them.
    setAutoRelaySignals(false);
}

StatusNotifierToolTip StatusNotifierItemAdaptor::toolTip() const
{
    // Only the title slot is filled, with the accessible label; the icon name, pixmaps and
    // description stay empty.
    return {QString(), {}, m_item->accessibleLabel(), QString()};
}

void StatusNotifierItemAdaptor::Activate(int x, int y)
{
    // The host's coordinates pass through unchanged. (0, 0) makes a null point, which
    // StatusItemController::toggle replaces with the cursor position.
    emit m_item->activated(QPoint(x, y));
}

// Secondary clicks, the context menu and scrolling are accepted and do nothing.
void StatusNotifierItemAdaptor::SecondaryActivate(int, int)
{
}

void StatusNotifierItemAdaptor::ContextMenu(int, int)
{
}

void StatusNotifierItemAdaptor::Scroll(int, const QString&)
{
}

} // namespace quillmere
