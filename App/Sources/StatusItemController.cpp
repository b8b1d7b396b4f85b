/*
 * Drives the tray item and its popup from AppModel. Snapshot and settings changes arrive through
 * queued connections at deliverSnapshot, deliverLook and deliverVisibility. Those create or drop
 * the StatusNotifierItem and redraw it through updateButton and the static lookFor. A click
 * toggles the PopoverWindow: MenuLive is started before the popup shows, and it is stopped
 * whenever the popup closes and in the destructor. Each method that touches the item or popup
 * asserts the controller's thread.
 */
#include "StatusItemController.h"

#include "AppModel.h"
#include "MenuBarIcon.h"

#include "QuillmereHardware/IOKitBatterySource.h"

#include <QCursor>
#include <QThread>

namespace quillmere {

StatusItemController::Look StatusItemController::lookFor(const std::optional<WidgetSnapshot>& snapshot,
                                                         bool showBattery, bool showPercent, const Strings& text,
                                                         qreal devicePixelRatio)
{
    // Without figures: the empty battery and nothing else, whatever the look.
    if (!snapshot)
        return {MenuBarIcon::image(0, PowerMode::onBattery, devicePixelRatio), QString(), std::nullopt};
    const int charge = int(snapshot->current.charge);
    const QString percent = QString::number(charge) + u'%';
    // A default Look has no picture, an empty title and no label, and each flag fills in only its
    // own part.
    Look look;
    if (showBattery)
        look.picture = MenuBarIcon::image(charge, snapshot->current.mode(), devicePixelRatio);
    if (showPercent)
        look.title = showBattery ? percent + u' ' : percent;
    // Whenever a snapshot exists, the label is set to the "title" string, a space and the percent,
    // whatever the two look flags say.
    look.label = text(QStringLiteral("title")) + u' ' + percent;
    return look;
}

StatusItemController::StatusItemController(AppModel& model, std::unique_ptr<MenuLive> live, QDBusConnection bus,
                                           QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_live(std::move(live))
    , m_bus(std::move(bus))
    , m_popover(std::make_unique<PopoverWindow>())
{
    // Any close of the popup stops the live figures that toggle started, whether it comes from a
    // click or from focus loss.
    connect(m_popover.get(), &PopoverWindow::closed, this, [this] { m_live->stop(); });
    // Each change reaches the item at a later turn of the event loop, after
    // the model has taken its new value; the first of each right away.
    connect(&m_model, &AppModel::snapshotChanged, this, &StatusItemController::deliverSnapshot, Qt::QueuedConnection);
    connect(&m_model, &AppModel::settingsChanged, this, &StatusItemController::deliverLook, Qt::QueuedConnection);
    connect(&m_model, &AppModel::settingsChanged, this, &StatusItemController::deliverVisibility,
            Qt::QueuedConnection);
    // With m_lastLook and m_lastVisible still empty, this first delivery always redraws and
    // applies visibility. It runs at a later turn of the event loop, after the constructor has
    // returned.
    QMetaObject::invokeMethod(
        this,
        [this] {
            deliverSnapshot();
            deliverLook();
            deliverVisibility();
        },
        Qt::QueuedConnection);
}

std::unique_ptr<StatusItemController> StatusItemController::forApplication(AppModel& model, const SystemRoot& root)
{
    auto live = std::make_unique<MenuLive>(model, std::make_shared<IOKitBatterySource>(root),
                                           std::make_unique<CoarseLiveTimer>());
    return std::make_unique<StatusItemController>(model, std::move(live), QDBusConnection::sessionBus());
}

StatusItemController::~StatusItemController()
{
    // Disconnected first, so that a closed signal from the popover during member teardown no
    // longer reaches the lambda. The live figures are stopped here explicitly instead.
    m_popover->disconnect(this);
    m_live->stop();
}

void StatusItemController::deliverSnapshot()
{
    updateButton(m_model.snapshot());
}

void StatusItemController::deliverLook()
{
    const Settings& settings = m_model.settings();
    const std::pair look {settings.menuBarBattery(), settings.menuBarPercent()};
    // Only a change in one of the two look settings redraws; other settings changes stop here.
    if (m_lastLook == look)
        return;
    m_lastLook = look;
    updateButton(m_model.snapshot());
}

void StatusItemController::deliverVisibility()
{
    const bool visible = m_model.settings().showInMenuBar();
    // An unchanged visibility setting does nothing. This is why the first call always acts.
    if (m_lastVisible == visible)
        return;
    m_lastVisible = visible;
    setVisible(visible);
}

void StatusItemController::updateButton(const std::optional<WidgetSnapshot>& snapshot)
{
    Q_ASSERT(QThread::currentThread() == thread());
    // While hidden there is no item, so there is nothing to draw. setVisible redraws when it
    // creates one.
    if (!m_item)
        return;
    const Settings& settings = m_model.settings();
    const Strings text(settings.language);
    QList<QImage> pictures;
    Look look;
    // One lookFor runs per ratio, and the pictures are collected in pictureRatios order, 1.0 then
    // 2.0. The title and label do not depend on the ratio, so the last look's values are used.
    for (const qreal ratio : pictureRatios) {
        look = lookFor(snapshot, settings.menuBarBattery(), settings.menuBarPercent(), text, ratio);
        if (look.picture)
            pictures.append(*look.picture);
    }
    m_item->setPictures(pictures);
    m_item->setTitle(look.title);
    // Without a snapshot lookFor gives no label, so the item keeps its previous accessible label.
    if (look.label)
        m_item->setAccessibleLabel(*look.label);
}

void StatusItemController::setVisible(bool visible)
{
    Q_ASSERT(QThread::currentThread() == thread());
    // Visibility tracks whether an item exists, so a repeated call with the same value does
    // nothing.
    if (visible == bool(m_item))
        return;
    if (!visible) {
        // Closing stops the live figures.
        m_popover->performClose();
        // Destroying the item withdraws its name and object from the bus.
        m_item.reset();
        return;
    }
    // A fresh item is made each time the item is shown. It is drawn at once here, because
    // deliveries made while it was missing were skipped.
    m_item = std::make_unique<StatusNotifierItem>(m_bus, QStringLiteral("Quillmere"));
    connect(m_item.get(), &StatusNotifierItem::activated, this, &StatusItemController::toggle);
    updateButton(m_model.snapshot());
}

void StatusItemController::toggle(QPoint at)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (m_popover->isShown()) {
        m_popover->performClose();
        return;
    }
    // The click that took the focus from the open popup has closed it already.
    if (m_popover->justClosedByFocusLoss())
        return;
    // The first reading is applied before the popup shows.
    m_live->start();
    // A null point, which is what a host sending (0, 0) produces, falls back to the cursor
    // position.
    m_popover->showAt(at.isNull() ? QCursor::pos() : at);
}

} // namespace quillmere
