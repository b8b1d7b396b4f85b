#pragma once

#include "AdapterFigures.h"
#include "BatteryFigures.h"
#include "LiveTimer.h"

#include "QuillmereCore/PowerMode.h"
#include "QuillmereHardware/BatterySource.h"

#include <QObject>
#include <QVariant>

#include <memory>
#include <optional>

namespace quillmere {

class AppModel;

// The popover's live figures: while the popover is open, the battery is read
// once a second so that charge, adapter, battery figures and power mode move
// between the agent's snapshots. A reading counts only while its plugged
// state agrees with the snapshot's, so the popover never mixes a reading on
// the adapter with a snapshot on battery: at a plug or unplug the figures
// hold still until the agent publishes the new state. Main thread only.
class MenuLive : public QObject {
    Q_OBJECT
    // The charge in percent; null before the first applied reading and after stop().
    Q_PROPERTY(QVariant charge READ chargeValue NOTIFY chargeChanged)
    // Whether there are adapter figures (only on the adapter with a known power source).
    Q_PROPERTY(bool hasAdapter READ hasAdapter NOTIFY adapterChanged)
    // Whether there are battery figures.
    Q_PROPERTY(bool hasBattery READ hasBattery NOTIFY batteryChanged)
    // The power mode's stored word ("battery", "charging", "full",
    // "not_charging"); null while there is no charge.
    Q_PROPERTY(QVariant mode READ modeValue NOTIFY modeChanged)
    // Whether the last change should glide to its values (a critically damped
    // spring of 0.9 second): false for the first applied reading of an
    // opening and for stop(), true for the ones that follow.
    Q_PROPERTY(bool animated READ animated NOTIFY updated)
    // Whether the once-a-second reading runs (between start() and stop()).
    Q_PROPERTY(bool running READ isRunning NOTIFY runningChanged)

public:
    // source reads the battery; timer fires the updates. model outlives this.
    MenuLive(const AppModel& model, std::shared_ptr<const BatterySource> source, std::unique_ptr<LiveTimer> timer,
             QObject* parent = nullptr);
    ~MenuLive() override;

    const std::optional<int>& charge() const { return m_charge; }
    const std::optional<AdapterFigures>& adapter() const { return m_adapter; }
    const std::optional<BatteryFigures>& battery() const { return m_battery; }
    const std::optional<PowerMode>& mode() const { return m_mode; }

    QVariant chargeValue() const;
    QVariant modeValue() const;
    bool hasAdapter() const { return m_adapter.has_value(); }
    bool hasBattery() const { return m_battery.has_value(); }
    bool animated() const { return m_animated; }
    bool isRunning() const;

    // One update at once, then one every second. Not while running.
    void start();
    // Stops the updates and clears every figure.
    void stop();

signals:
    // In this order for every applied reading and for stop(), then updated().
    void chargeChanged();
    void adapterChanged();
    void batteryChanged();
    void modeChanged();
    void updated();
    void runningChanged();

private:
    void update();
    void publish();

    const AppModel& m_model;
    std::shared_ptr<const BatterySource> m_source;
    std::unique_ptr<LiveTimer> m_timer;
    std::optional<int> m_charge;
    std::optional<AdapterFigures> m_adapter;
    std::optional<BatteryFigures> m_battery;
    std::optional<PowerMode> m_mode;
    bool m_animated = false;
};

} // namespace quillmere
