/*
 * Drives the popover's once-a-second figures while it is open. start() applies a reading at once
 * and hands update() to the timer; update() reads the battery, checks it against the model's
 * snapshot and refreshes the charge, adapter, battery and mode figures; stop() clears them. Every
 * change goes out through publish(), which emits all the property signals together.
 */
#include "MenuLive.h"

#include "AppModel.h"

#include <QThread>

namespace quillmere {

MenuLive::MenuLive(const AppModel& model, std::shared_ptr<const BatterySource> source, std::unique_ptr<LiveTimer> timer,
                   QObject* parent)
    : QObject(parent)
    , m_model(model)
    , m_source(std::move(source))
    , m_timer(std::move(timer))
{
}

MenuLive::~MenuLive()
{
    // Stopping here keeps the timer from calling back into a destroyed object.
    m_timer->stop();
}

QVariant MenuLive::chargeValue() const
{
    // With no reading the property is an invalid QVariant, which QML sees as undefined.
    return m_charge ? QVariant(*m_charge) : QVariant();
}

QVariant MenuLive::modeValue() const
{
    return m_mode ? QVariant(rawWord(*m_mode)) : QVariant();
}

bool MenuLive::isRunning() const
{
    return m_timer->isActive();
}

void MenuLive::start()
{
    Q_ASSERT(QThread::currentThread() == thread());
    // Starting twice neither restarts the timer nor emits runningChanged again.
    if (m_timer->isActive())
        return;
    // The first reading is applied before the popover shows.
    update();
    m_timer->start([this] { update(); });
    emit runningChanged();
}

void MenuLive::stop()
{
    Q_ASSERT(QThread::currentThread() == thread());
    const bool wasRunning = m_timer->isActive();
    m_timer->stop();
    // Clearing the figures means the next opening's first reading is not animated.
    m_charge.reset();
    m_adapter.reset();
    m_battery.reset();
    m_mode.reset();
    m_animated = false;
    publish();
    if (wasRunning)
        emit runningChanged();
}

void MenuLive::update()
{
    Q_ASSERT(QThread::currentThread() == thread());
    const std::optional<WidgetSnapshot>& snapshot = m_model.snapshot();
    if (!snapshot)
        return;
    BatteryReading reading;
    try {
        reading = m_source->read();
    } catch (const std::exception&) {
        // A failed read skips this second; the next one tries again.
        return;
    }
    // A reading whose plug state disagrees with the snapshot is skipped until the two agree.
    if (reading.isPluggedIn != snapshot->current.plugged)
        return;

    // The first applied reading of an opening shows at once; later ones glide.
    m_animated = m_charge.has_value();
    m_charge = int(reading.chargePercent);
    const std::optional<AdapterFigures> adapter = AdapterFigures::fromReading(reading);
    // The new adapter figures are eased from the previous ones; a reading without adapter figures
    // clears them.
    m_adapter = adapter ? std::optional(adapter->eased(m_adapter)) : std::nullopt;
    m_battery = BatteryFigures::fromSnapshot(snapshot->current).updated(reading);
    m_mode = powerMode(reading.isPluggedIn, reading.isCharging, reading.isFullyCharged);
    publish();
}

void MenuLive::publish()
{
    emit chargeChanged();
    emit adapterChanged();
    emit batteryChanged();
    emit modeChanged();
    emit updated();
}

} // namespace quillmere
