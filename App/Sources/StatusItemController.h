#pragma once

#include "MenuLive.h"
#include "PopoverWindow.h"
#include "StatusNotifierItem.h"
#include "Strings.h"

#include "Platform/SystemRoot/SystemRoot.h"
#include "QuillmereCore/WidgetSnapshot.h"

#include <QDBusConnection>
#include <QImage>
#include <QObject>

#include <memory>
#include <optional>
#include <utility>

namespace quillmere {

class AppModel;

// Puts the application into the desktop's tray: an item whose picture and
// title follow the model's snapshot and the two look settings, present only
// while the settings show the application in the tray, and the popup that a
// click on it opens and closes. The live figures run exactly while the popup
// is open. Made once at start-up, kept for the whole run; main thread only.
class StatusItemController : public QObject {
    Q_OBJECT

public:
    // What the item shows for a snapshot: the picture (none to show no
    // picture), the title, and the accessible label (none to keep the one it has).
    struct Look {
        std::optional<QImage> picture;
        QString title;
        std::optional<QString> label;
    };
    // The picture is drawn at this device pixel ratio.
    static Look lookFor(const std::optional<WidgetSnapshot>& snapshot, bool showBattery, bool showPercent,
                        const Strings& text, qreal devicePixelRatio);
    // The densities the item offers its picture at, for hosts of every screen.
    static constexpr std::array<qreal, 2> pictureRatios {1.0, 2.0};

    // The item lives on bus; live is the popup's figures.
    StatusItemController(AppModel& model, std::unique_ptr<MenuLive> live, QDBusConnection bus,
                         QObject* parent = nullptr);
    // The application's controller: the live figures read root's battery.
    static std::unique_ptr<StatusItemController> forApplication(AppModel& model, const SystemRoot& root);
    ~StatusItemController() override;

    MenuLive& live() const { return *m_live; }
    PopoverWindow& popover() const { return *m_popover; }
    // The item while it is shown, else none.
    StatusNotifierItem* item() const { return m_item.get(); }

private:
    void deliverSnapshot();
    void deliverLook();
    void deliverVisibility();
    void updateButton(const std::optional<WidgetSnapshot>& snapshot);
    void setVisible(bool visible);
    void toggle(QPoint at);

    AppModel& m_model;
    std::unique_ptr<MenuLive> m_live;
    QDBusConnection m_bus;
    std::unique_ptr<StatusNotifierItem> m_item;
    std::unique_ptr<PopoverWindow> m_popover;
    std::optional<std::pair<bool, bool>> m_lastLook;
    std::optional<bool> m_lastVisible;
};

} // namespace quillmere
